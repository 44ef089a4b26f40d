// Feature export and import between two simulated cameras of one model: the file has the
// declared form, an import restores the values, strings from the camera cannot add elements to
// the file, and failed writes or mismatched models are reported as failures.
#include "CoreSimBed.h"

#include <QDomDocument>

#include "QFeaturesLoadSaveThread.h"

namespace {

// Walks the tree depth first and keys each element by its Name attribute. An EnumEntry is skipped
// before the recursion, so nothing inside it is collected. When a name appears twice, QMap::insert
// keeps the later element.
void CollectFeatures(const QDomElement& parent, QMap<QString, QDomElement>& map)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("EnumEntry")) continue;
        if (e.hasAttribute(QStringLiteral("Name"))) map.insert(e.attribute(QStringLiteral("Name")), e);
        CollectFeatures(e, map);
    }
}

// Every feature element of the camera's description by name, as the feature tree hands them over.
QMap<QString, QDomElement> FeatureElements(QCamera* camera)
{
    QDomDocument doc;
    camera->GetXMLDomDocument(doc);
    QMap<QString, QDomElement> map;
    CollectFeatures(doc.documentElement(), map);
    return map;
}

// Runs one job of the thread and returns its reported result.
bool RunJob(QFeaturesLoadSaveThread& thread)
{
    bool result = false;
    int reports = 0;
    // DirectConnection runs the lambdas on the worker thread while the job runs, so they have
    // written the locals by the time wait returns; the comma expression stores the result and
    // counts the report.
    QObject::connect(&thread, &QFeaturesLoadSaveThread::SigFeaturesSaveRst, &thread,
                     [&](bool ok, QString) { result = ok, ++reports; }, Qt::DirectConnection);
    QObject::connect(&thread, &QFeaturesLoadSaveThread::SigFeaturesLoadRst, &thread,
                     [&](bool ok) { result = ok, ++reports; }, Qt::DirectConnection);
    thread.start();
    thread.wait();
    // The lambdas capture this function's locals, so they are disconnected before those locals go
    // out of scope.
    QObject::disconnect(&thread, nullptr, &thread, nullptr);
    // A job must report exactly once, through whichever of the two signals matches its kind.
    EXPECT_EQ(reports, 1);
    return result;
}

// The map is taken by value, so the job cannot change the caller's map, and the caller can still
// check its size afterwards.
bool Export(QCamera* camera, QMap<QString, QDomElement> map, const QString& path)
{
    QFeaturesLoadSaveThread thread;
    thread.SetCameraID(camera->GetCameraID());
    thread.SetFeaturesSaveInfo(map, path);
    return RunJob(thread);
}

bool Import(QCamera* camera, const QString& path, QStringList* failed = nullptr)
{
    QFeaturesLoadSaveThread thread;
    thread.SetCameraID(camera->GetCameraID());
    thread.SetFeaturesLoadInfo(path);
    const bool ok = RunJob(thread);
    // The failed names are read after the job has finished, once the thread has filled them in.
    if (failed) *failed = thread.GetFailedFeatures();
    return ok;
}

std::string StringValue(QCamera* camera, const char* name)
{
    char value[64] = {};
    // A failed read returns "?", which can never equal a value a test expects; the zeroed 64-byte
    // buffer keeps the result terminated.
    return camera->GetStringRegNodePropertyValue(name, value, sizeof value) ? value : "?";
}

float FloatValue(QCamera* camera, const char* name)
{
    // The -1 stays when the read fails, because the call's result is not checked.
    float value = -1;
    camera->GetFloatNodePropertyValue(name, &value);
    return value;
}

// A subclass of the simulation bed with no members of its own, which gives these tests their own
// suite name.
class FeatureFile : public coretest::CoreSimBed
{
};

TEST_F(FeatureFile, ExportThenImportRestoresTheFeaturesOfASecondCameraOfTheModel)
{
    // Two simulated cameras of the same model; the test ends early if the bed was skipped or
    // failed to start.
    StartBed(2);
    if (IsSkipped() || HasFatalFailure()) return;
    const QString path = m_output.path() + "/features.xml";
    InHost([&] {
        QCamera* a = Open("ACQ00000");
        QCamera* b = Open("ACQ00001");
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(a->SetFloatNodePropertyValue("ExposureTime", 12345.5f));
        ASSERT_TRUE(a->SetFloatNodePropertyValue("Gain", 3.5f));
        // The angle brackets, ampersand and quotes check escaping on export and unescaping on
        // import.
        ASSERT_TRUE(a->SetStringRegNodePropertyValue("DeviceUserID", "Line<1>&\"x\""));
        ASSERT_TRUE(a->SetEnumerationNodePropertyValue("TriggerMode", 1));
        ASSERT_TRUE(a->SetBooleanNodePropertyValue("AcquisitionFrameRateEnable", 1));
        ASSERT_TRUE(a->SetFloatNodePropertyValue("AcquisitionFrameRate", 12.5f));
        ASSERT_TRUE(a->SetIntegerNodePropertyValue("Width", 320));

        // The reference counts are taken before any job runs and compared with the counts at the
        // end.
        const int refsA = a->m_nRefCount, refsB = b->m_nRefCount;
        QMap<QString, QDomElement> map = FeatureElements(a);
        // A white-balance selector the camera does not have still yields its six blocks.
        QDomDocument extra;
        QDomElement selector = extra.createElement(QStringLiteral("Enumeration"));
        selector.setAttribute(QStringLiteral("Name"), QStringLiteral("BalanceRatioSelector"));
        map.insert(QStringLiteral("BalanceRatioSelector"), selector);
        ASSERT_TRUE(Export(a, map, path));
        EXPECT_GT(map.size(), 50);

        QStringList failed;
        // On failure, the names of the features that could not be restored are printed.
        EXPECT_TRUE(Import(b, path, &failed)) << failed.join(',').toStdString();
        EXPECT_FLOAT_EQ(FloatValue(b, "ExposureTime"), 12345.5f);
        EXPECT_FLOAT_EQ(FloatValue(b, "Gain"), 3.5f);
        EXPECT_FLOAT_EQ(FloatValue(b, "AcquisitionFrameRate"), 12.5f);
        EXPECT_EQ(StringValue(b, "DeviceUserID"), "Line<1>&\"x\"");
        int trigger = -1, enable = -1;
        long long width = 0;
        EXPECT_TRUE(b->GetEnumerationNodePropertyValue("TriggerMode", &trigger, nullptr, 0));
        EXPECT_EQ(trigger, 1);
        EXPECT_TRUE(b->GetBooleanNodePropertyValue("AcquisitionFrameRateEnable", &enable));
        EXPECT_EQ(enable, 1);
        EXPECT_TRUE(b->GetIntegerNodePropertyValue("Width", &width));
        EXPECT_EQ(width, 320);

        // Nothing selected, or nothing with a value (a command, a register, the user-set
        // selectors): a failure and no file, which an import would take for settings.
        QMap<QString, QDomElement> valueless;
        // All three must be in the camera's own map; the test stops if one is missing.
        for (const char* name : {"UserSetLoad", "WidthReg", "UserSetSelector"}) {
            ASSERT_TRUE(map.contains(name)) << name;
            valueless.insert(name, map[name]);
        }
        // Both an empty map and a map of valueless features must fail, and neither may leave a
        // file behind.
        for (const QMap<QString, QDomElement>& nothing : {QMap<QString, QDomElement>(), valueless}) {
            EXPECT_FALSE(Export(a, nothing, path + ".empty"));
            EXPECT_FALSE(QFile::exists(path + ".empty"));
        }
        // The jobs gave back exactly the references the registry's lookups handed them.
        EXPECT_EQ(a->m_nRefCount, refsA);
        EXPECT_EQ(b->m_nRefCount, refsB);
    });

    // The file is checked after the host block has finished: a GB2312 declaration, CRLF line ends
    // and no line break after the closing tag.
    const QByteArray file = coretest::ReadAll(path);
    EXPECT_TRUE(file.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Features>\r\n"
                                "<DeviceModelName>GigE Simulator</DeviceModelName>\r\n"));
    EXPECT_TRUE(file.endsWith("</Feature>\r\n</Features>"));
    // Floats are written with six decimals, so 3.5 becomes 3.500000.
    EXPECT_TRUE(file.contains("<Feature>\r\n<Name>Gain</Name>\r\n<Type>Float</Type>\r\n<Value>3.500000</Value>\r\n</Feature>\r\n"));
    // The characters <, >, & and " are written as &lt;, &gt;, &amp; and &quot;.
    EXPECT_TRUE(file.contains("<Name>DeviceUserID</Name>\r\n<Type>StringReg</Type>\r\n<Value>Line&lt;1&gt;&amp;&quot;x&quot;</Value>"));
    // The user-set selector, the user-set default and every integer register stay out of the file.
    EXPECT_FALSE(file.contains("<Name>UserSetSelector</Name>"));
    EXPECT_FALSE(file.contains("<Name>UserSetDefault</Name>"));
    EXPECT_FALSE(file.contains("<Type>IntReg</Type>"));
    // The six blocks are three named BalanceRatioSelector and three BalanceRatio blocks, each of
    // type Integer with the value 0.
    EXPECT_EQ(file.count("<Name>BalanceRatioSelector</Name>"), 3);
    EXPECT_EQ(file.count("<Name>BalanceRatio</Name>\r\n<Type>Integer</Type>\r\n<Value>0</Value>"), 3);
}

TEST_F(FeatureFile, HostileCameraStringsCannotAddElementsToTheFile)
{
    // The model name is the camera's own string, and it carries markup that would close the root
    // element if it were written unescaped.
    const std::string model = "M<&>\"'</Features><Feature>";
    // Both cameras get the same hostile model, so the import still passes the model comparison.
    StartBed(2, [&](unsigned, lm::gigesim::CameraOptions& o) { o.model = model; });
    if (IsSkipped() || HasFatalFailure()) return;
    const QString path = m_output.path() + "/hostile.xml";
    const char* hostileId = "</Value><Value>9";
    InHost([&] {
        QCamera* a = Open("ACQ00000");
        QCamera* b = Open("ACQ00001");
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(a->SetStringRegNodePropertyValue("DeviceUserID", hostileId));
        QMap<QString, QDomElement> map = FeatureElements(a);
        ASSERT_TRUE(Export(a, map, path));
        EXPECT_TRUE(Import(b, path));
        EXPECT_EQ(StringValue(b, "DeviceUserID"), hostileId);
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    // setContent fails if any camera string broke the markup.
    ASSERT_TRUE(doc.setContent(&file)) << "the file stays well-formed";
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "Features");
    // The first child holds the model, and it reads back as the raw string once the entities are
    // decoded.
    EXPECT_EQ(root.firstChildElement().text().toStdString(), model);
    int blocks = 0, userIds = 0;
    // Every element after the model must be a Feature with exactly one Value; the injected
    // "</Value><Value>" would add a second one.
    for (QDomElement e = root.firstChildElement().nextSiblingElement(); !e.isNull(); e = e.nextSiblingElement()) {
        EXPECT_EQ(e.tagName(), "Feature");
        EXPECT_EQ(e.elementsByTagName(QStringLiteral("Value")).size(), 1) << "one value per block";
        ++blocks;
        if (e.firstChildElement(QStringLiteral("Name")).text() == "DeviceUserID") {
            ++userIds;
            EXPECT_EQ(e.firstChildElement(QStringLiteral("Value")).text().toStdString(), hostileId);
        }
    }
    EXPECT_GT(blocks, 10);
    // The hostile user ID produced exactly one DeviceUserID block.
    EXPECT_EQ(userIds, 1);
}

TEST_F(FeatureFile, FailuresAreReportedAsFailures)
{
    StartBed(1);
    if (IsSkipped() || HasFatalFailure()) return;
    InHost([&] {
        QCamera* a = Open("ACQ00000");
        ASSERT_TRUE(a);
        QMap<QString, QDomElement> map = FeatureElements(a);
        // On Linux, /dev/full opens but fails every write with "no space left", so a failed write
        // must turn into a failed export.
        EXPECT_FALSE(Export(a, map, QStringLiteral("/dev/full"))) << "a full disk";
        // A path whose parent folder does not exist must fail; the folder is not created.
        EXPECT_FALSE(Export(a, map, m_output.path() + "/no/such/folder.xml"));
        EXPECT_FALSE(Import(a, m_output.path() + "/missing.xml"));

        const QString other = m_output.path() + "/other.xml";
        QFile otherFile(other);
        ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));
        // A well-formed file from another model, carrying a Gain value the camera can take.
        otherFile.write("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Features>\r\n"
                        "<DeviceModelName>Another Model</DeviceModelName>\r\n"
                        "<Feature>\r\n<Name>Gain</Name>\r\n<Type>Float</Type>\r\n<Value>7.000000</Value>\r\n</Feature>\r\n"
                        "</Features>");
        otherFile.close();
        EXPECT_FALSE(Import(a, other)) << "another model";
        // Rejecting the model writes no feature at all, so Gain keeps its earlier value.
        EXPECT_NE(FloatValue(a, "Gain"), 7.0f) << "nothing written";
        {
            // A transport other than GigE Vision and USB3 Vision has no model to compare.
            _LM_CC_DEVICE_INFO_ info;
            a->GetLMCCDevInfo(info);
            const _LM_CC_DEVICE_INFO_ saved = info;
            info.nTLayerType = 8;
            a->SetLMCCDevInfo(info);
            EXPECT_TRUE(Import(a, other));
            // The saved record is put back right after the import, so later calls see the camera's
            // real transport.
            a->SetLMCCDevInfo(saved);
            EXPECT_FLOAT_EQ(FloatValue(a, "Gain"), 7.0f);
        }

        const QString outOfRange = m_output.path() + "/range.xml";
        QFile rangeFile(outOfRange);
        ASSERT_TRUE(rangeFile.open(QIODevice::WriteOnly));
        // Five blocks: a writable Gain, a Width far out of range, the read-only DeviceVendorName,
        // an unknown name, and a second Gain with an empty value.
        rangeFile.write("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Features>\r\n"
                        "<DeviceModelName>GigE Simulator</DeviceModelName>\r\n"
                        "<Feature>\r\n<Name>Gain</Name>\r\n<Type>Float</Type>\r\n<Value>5.000000</Value>\r\n</Feature>\r\n"
                        "<Feature>\r\n<Name>Width</Name>\r\n<Type>Integer</Type>\r\n<Value>99999999</Value>\r\n</Feature>\r\n"
                        "<Feature>\r\n<Name>DeviceVendorName</Name>\r\n<Type>StringReg</Type>\r\n<Value>x</Value>\r\n</Feature>\r\n"
                        "<Feature>\r\n<Name>NoSuchFeature</Name>\r\n<Type>Integer</Type>\r\n<Value>1</Value>\r\n</Feature>\r\n"
                        "<Feature>\r\n<Name>Gain</Name>\r\n<Type>Float</Type>\r\n<Value></Value>\r\n</Feature>\r\n"
                        "</Features>");
        rangeFile.close();
        QStringList failed;
        EXPECT_FALSE(Import(a, outOfRange, &failed)) << "a writable feature was not restored";
        // Only Width is listed; the empty second Gain is neither listed nor written, because Gain
        // still reads 5.
        EXPECT_EQ(failed, QStringList{"Width"}) << "read-only and unknown features are passed over";
        EXPECT_FLOAT_EQ(FloatValue(a, "Gain"), 5.0f) << "the other features are still written";
    });
}

}  // namespace
