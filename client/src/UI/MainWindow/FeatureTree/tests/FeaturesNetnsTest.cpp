// The Feature dock against the simulated GigE camera in a namespace bed: what the user sees,
// what an edit writes, what it reads again, favorites across restarts and feature files.
#include "CoreSimBed.h"
#include "gigesim/Description.h"
#include "DescriptionFixtures.h"
#include "DialogWatcher.h"
#include "QFeaturesWidget.h"
#include "QGetFeaturesThread.h"
#include "TreeExpectations.h"
#include "UntouchedFolder.h"

#include "QFeaturesLoadSaveThread.h"
#include "QFunction.h"
#include "QIntegerParamSetCtrl.h"
#include "QPropertyComboBox.h"
#include "QPropertyLineEdit.h"
#include "QSliderEx.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"

#include <QContextMenuEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The spy exists only from this call on, so a signal emitted earlier is not counted. Callers rely
// on the read ending later, inside the event loop that spy.wait runs, for up to 60 s.
bool WaitReads(QFeaturesWidget& w)
{
    QSignalSpy spy(&w, &QFeaturesWidget::SigFeaturesUpdated);
    return spy.wait(60000);
}

QDomDocument SimulatorDescription()
{
    // The simulator's own description as bytes; a parse failure gives a null document, which every
    // caller checks with isNull.
    const std::vector<uint8_t> own = lm::gigesim::builtinDescription();
    QDomDocument doc;
    if (!doc.setContent(QByteArray(reinterpret_cast<const char*>(own.data()), int(own.size()))))
        return QDomDocument();
    return doc;
}

// The document written to path; the path, or empty when it could not be written.
std::string SaveDocument(const QDomDocument& doc, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(doc.toByteArray());
    // The path is returned as std::string because that is what CameraOptions::descriptionFile
    // takes, and an empty string means failure.
    return path.toStdString();
}

// The simulator's own description with extra invalidators: OffsetX depends on Width, and Width
// and Gain on "UserSetLoad", so that "Save Attributes" has something to save.
std::string WriteTestDescription(const QString& folder)
{
    QDomDocument doc = SimulatorDescription();
    if (doc.isNull())
        return {};
    // For each top-level element named reg, adds a pInvalidator child naming target, so that a
    // change of target invalidates reg.
    auto addInvalidator = [&](const QString& reg, const QString& target) {
        QDomNodeList all = doc.documentElement().childNodes();
        for (int i = 0; i < all.size(); ++i) {
            QDomElement e = all.at(i).toElement();
            if (e.attribute("Name") != reg)
                continue;
            QDomElement inv = doc.createElement("pInvalidator");
            inv.appendChild(doc.createTextNode(target));
            // The new child goes before the first Sign, Endianess or Unit child, so it precedes
            // them; it is appended when the element has none of them.
            QDomElement before;
            for (QDomElement c = e.firstChildElement(); !c.isNull() && before.isNull(); c = c.nextSiblingElement())
                if (c.tagName() == "Sign" || c.tagName() == "Endianess" || c.tagName() == "Unit")
                    before = c;
            if (before.isNull())
                e.appendChild(inv);
            else
                e.insertBefore(inv, before);
        }
    };
    // OffsetX will then be in Width's invalidator list, which the edit test requires, and Width
    // and Gain will depend on UserSetLoadReg.
    addInvalidator("OffsetXReg", "WidthReg");
    addInvalidator("WidthReg", "UserSetLoadReg");
    addInvalidator("GainReg", "UserSetLoadReg");
    return SaveDocument(doc, folder + "/TestCamera.xml");
}

// The simulator's own description with Gain's display name, tool tip, description and unit set
// to the text given.
std::string WriteDescriptionWithTexts(const QString& folder, const QString& text)
{
    QDomDocument doc = SimulatorDescription();
    if (doc.isNull())
        return {};
    // Only top-level elements are searched; every one named Gain gets the texts.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute("Name") != "Gain")
            continue;
        for (const char* tag : {"DisplayName", "Description", "ToolTip"}) {
            QDomElement child = doc.createElement(tag);
            child.appendChild(doc.createTextNode(text));
            // Each element is inserted first, so the three end up in reverse order (ToolTip,
            // Description, DisplayName) ahead of the existing children.
            e.insertBefore(child, e.firstChild());
        }
        QDomElement unit = e.firstChildElement("Unit");
        // Only an existing Unit is changed, by replacing its first child's value; Gain gets no
        // Unit when it has none.
        if (!unit.isNull())
            unit.firstChild().setNodeValue(text);
    }
    return SaveDocument(doc, folder + "/TextCamera.xml");
}

// Each SigUpdataFeature carries the feature name in argument 0 and the favorites flag in argument
// 2. This keeps the names whose flag matches, so favorite and tree reports can be checked apart.
QSet<QString> Reported(const QSignalSpy& spy, bool favorites)
{
    QSet<QString> names;
    for (const QList<QVariant>& r : spy)
        if (r.at(2).toBool() == favorites)
            names.insert(r.at(0).toString());
    return names;
}

class FeaturesOnSim : public coretest::CoreSimBed
{
protected:
    // One simulated camera (with another description when given), opened as "Sim Cam".
    bool Start(const std::string& description = {})
    {
        // One simulated camera. An empty description leaves the simulator on its own built-in one.
        StartBed(1, [&](unsigned, lm::gigesim::CameraOptions& o) { o.descriptionFile = description; });
        // A skipped bed or a fatal failure while starting ends the test quietly; callers return
        // when this is false.
        if (IsSkipped() || HasFatalFailure())
            return false;
        // The open runs through InHost, inside the bed's host side.
        InHost([&] { m_camera = Open("ACQ00000", "Sim Cam"); });
        return m_camera != nullptr;
    }

    std::unique_ptr<QFeaturesWidget> OpenWidget()
    {
        // The widget gets a fixed size and is shown so that its items have on-screen rectangles
        // for clicks and context menus.
        auto w = std::make_unique<QFeaturesWidget>();
        w->resize(500, 800);
        w->show();
        // Opening the camera starts the first read. EXPECT is used rather than ASSERT because this
        // function returns a value.
        w->OnCameraOpen(m_camera->GetCameraID());
        EXPECT_TRUE(WaitReads(*w));
        return w;
    }

    long long CameraInt(const char* name)
    {
        // -1 plus a failure naming the feature when the camera read fails.
        long long v = -1;
        EXPECT_TRUE(m_camera->GetIntegerNodePropertyValue(name, &v)) << name;
        return v;
    }

    // Types a value into the editor of the feature's slider control and presses Enter.
    void EditInteger(QFeaturesWidget& w, const QString& name, long long value)
    {
        // A failed ASSERT here returns only from this helper; the caller's later checks then fail
        // on the unchanged value.
        QTreeWidgetItemEx* item = w.FeatureItems().value(name);
        ASSERT_TRUE(item);
        auto* ctrl = qobject_cast<QIntegerParamSetCtrl*>(w.FeatureTree()->itemWidget(item, 1));
        ASSERT_TRUE(ctrl) << name.toStdString();
        ASSERT_TRUE(ctrl->isEnabled());
        QLineEdit* edit = ctrl->LineEdit();
        edit->setFocus();
        // Selecting all makes the typed digits replace the old text rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    template <class Editor>
    Editor* EditorOf(QFeaturesWidget& w, const QString& name, bool favorite = false)
    {
        // Favorite and feature items are kept in separate maps, so one name can have an editor in
        // each.
        QTreeWidgetItemEx* item = favorite ? w.FavoriteItems().value(name) : w.FeatureItems().value(name);
        // Null when there is no item or when its editor is of another type.
        return item ? qobject_cast<Editor*>(w.FeatureTree()->itemWidget(item, 1)) : nullptr;
    }

    // Right-click on the feature and choose "Add to Favorites", as a user does.
    void AddFavoriteFromMenu(QFeaturesWidget& w, const QString& name)
    {
        // The watcher answers the context menu with menuChoice and records which entries were
        // visible.
        DialogWatcher watcher;
        QTreeWidgetItemEx* item = w.FeatureItems().value(name);
        ASSERT_TRUE(item);
        // Scrolling and expanding the parent give the item a visible rectangle at which the menu
        // event can be aimed.
        w.FeatureTree()->scrollToItem(item);
        w.OnItemExpanded(item->parent());
        watcher.menuChoice = "Add to Favorites";
        // The menu event is placed at the centre of the item, in viewport coordinates, where a
        // right click would be.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, w.FeatureTree()->visualItemRect(item).center());
        QApplication::sendEvent(w.FeatureTree()->viewport(), &menu);
        // The menu is expected to offer only this one entry for a feature that is not yet a
        // favorite.
        EXPECT_EQ(watcher.lastMenuVisible, QStringList({"Add to Favorites"}));
    }

    QCamera* m_camera = nullptr;
    // A scratch folder for written descriptions and attribute files, removed together with the
    // fixture.
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(FeaturesOnSim, EveryDescriptionShowsItsCategoriesAndFeaturesAtEachLevel)
{
    // The empty string stands for the simulator's built-in description, tried first; after it
    // comes each fixture file.
    std::vector<std::string> descriptions{""};
    for (const QString& f : FixtureFiles())
        descriptions.push_back((FixtureDir() + "/" + f).toStdString());
    for (const std::string& description : descriptions) {
        SCOPED_TRACE(description.empty() ? "simulator's own" : description);
        // From the second description on, the previous bed is torn down first; m_cameras is empty
        // only before the first start.
        if (!m_cameras.empty())
            TearDown();
        m_camera = nullptr;
        // A skipped bed ends the whole test. A camera that fails to open is reported and the next
        // description is tried.
        if (!Start(description)) {
            if (IsSkipped())
                return;
            ADD_FAILURE() << "camera did not open";
            continue;
        }
        auto w = OpenWidget();
        QDomDocument doc;
        m_camera->GetXMLDomDocument(doc);
        int count = 0;
        // Checks the tree's categories against the document, starting from its root category;
        // count receives the number of features found.
        ExpectCategoryItems(doc, w->RootItem(), RootCategory(doc).attribute("Name"), {}, &count);
        const bool listsFeatures = doc.elementsByTagName("pFeature").size() > 0;
        // There are feature items exactly when the document has at least one pFeature reference.
        EXPECT_EQ(count > 0, listsFeatures);
        const QStringList levelNames{"Guru", "Expert", "Beginner"};
        // Combo index 2 is the narrowest view and 0 the widest, matching levelNames. Going from 2
        // down to 0 shows more features at each step.
        for (int level : {2, 1, 0}) {
            w->UserLevelCombo()->setCurrentIndex(level);
            int shown = 0;
            for (auto it = w->FeatureItems().begin(); it != w->FeatureItems().end(); ++it) {
                QDomElement e;
                // Skips names without an element, as well as categories, IntReg nodes, and
                // features gated by pIsImplemented or pIsAvailable, since whether those are shown
                // depends on camera values.
                if (!w->GetDomElementNode(it.key(), e) || e.tagName() == "Category" || e.tagName() == "IntReg" ||
                    !e.firstChildElement("pIsImplemented").isNull() || !e.firstChildElement("pIsAvailable").isNull())
                    continue;
                GenApi_3_0::_EAccessMode mode = GenApi_3_0::NI;
                const QByteArray name = it.key().toLatin1();
                // Only features the camera reports as RO, RW or WO are checked; a failed query or
                // any other access mode is skipped.
                if (!m_camera->GetBaseNodeAccessMode(name.constData(), mode) ||
                    (mode != GenApi_3_0::RO && mode != GenApi_3_0::RW && mode != GenApi_3_0::WO))
                    continue;
                // Only nodes of these types are checked for visibility.
                static const QStringList seven{"Boolean", "Command", "Integer", "Enumeration", "Float", "StringReg"};
                if (!seven.contains(e.tagName()))
                    continue;
                // A feature without a Visibility element counts as Beginner.
                const QString vis = e.firstChildElement("Visibility").isNull()
                                        ? QString("Beginner") : e.firstChildElement("Visibility").text();
                // need is the widest index at which the feature still shows. Example: Expert gives
                // 1, so it is shown at indexes 1 and 0 and hidden at 2. An unknown value gives -1
                // and is never expected to show.
                const int need = vis == "Beginner" ? 2 : vis == "Expert" ? 1 : vis == "Guru" ? 0 : -1;
                const bool expectShown = need >= level;
                EXPECT_EQ(!it.value()->isHidden(), expectShown)
                    << it.key().toStdString() << " (" << vis.toStdString() << ") at " << levelNames[level].toStdString();
                shown += expectShown;
            }
            // At the widest view, a description that lists any feature must show at least one.
            if (level == 0 && listsFeatures) {
                EXPECT_GT(shown, 0);
            }
        }
        // The widget is destroyed before the next TearDown closes its camera.
        w.reset();
    }
}

TEST_F(FeaturesOnSim, EditWritesAndReadsAgainExactlyWhatItInvalidates)
{
    // Uses the description with extra invalidators, so that Width's list includes OffsetX.
    const std::string description = WriteTestDescription(m_dir.path());
    ASSERT_FALSE(description.empty());
    if (!Start(description))
        return;
    auto w = OpenWidget();
    const QList<QString> list = w->GetFeatureInvalidatorList("Width");
    ASSERT_TRUE(list.contains("OffsetX"));
    QSet<QString> expected;
    QDomElement e;
    // Only names that have an element in the document are expected in the reports.
    for (const QString& n : list)
        if (w->GetDomElementNode(n, e))
            expected.insert(n);

    // The spy is made before the edit, so every report of the following read is counted.
    QSignalSpy reports(w->FeaturesReader(), &QGetFeaturesThread::SigUpdataFeature);
    const long long before = CameraInt("Width");
    // Picks a value that differs from the current one: 48, or 40 when Width is already 48.
    const long long want = before == 48 ? 40 : 48;
    EditInteger(*w, "Width", want);
    ASSERT_TRUE(WaitReads(*w));
    EXPECT_EQ(CameraInt("Width"), want);
    // The non-favorite reports must be exactly Width's invalidated features, no more and no fewer.
    EXPECT_EQ(Reported(reports, false), expected);
    auto* ctrl = qobject_cast<QIntegerParamSetCtrl*>(w->FeatureTree()->itemWidget(w->FeatureItems().value("Width"), 1));
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->GetValue(), want);
    // What the user sees, for a look by eye: the dock after the edit.
    w->FeatureTree()->scrollToItem(w->FeatureItems().value("Width"));
    // The screenshot is written beside the test binary; a failed save is non-fatal.
    EXPECT_TRUE(w->grab().save(QCoreApplication::applicationDirPath() + "/featuretree-after-edit.png"));
}

TEST_F(FeaturesOnSim, RefusedWriteShowsTheCamerasErrorAndTheCamerasValueAgain)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    DialogWatcher watcher;
    const long long before = CameraInt("Width");
    // With the parameters locked, the simulator refuses writes to Width, so the edit below fails
    // on the camera.
    ASSERT_TRUE(m_camera->SetIntegerNodePropertyValue("TLParamsLocked", 1));  // the camera refuses Width now
    EditInteger(*w, "Width", before == 48 ? 40 : 48);
    ASSERT_TRUE(WaitReads(*w));
    // Exactly one message box is expected for the refused write.
    ASSERT_EQ(watcher.messages.size(), 1);
    char error[512] = {};
    // The remark is read after the failed write, so it is the same text the widget put into its
    // message.
    ASSERT_TRUE(m_camera->GetLastErrorRemark(error, sizeof error));
    EXPECT_TRUE(watcher.messages[0].texts.contains("Failed to set the attribute value."));
    // The message names the node and the value typed, followed by the camera's remark converted
    // from the local 8-bit encoding.
    EXPECT_TRUE(watcher.messages[0].texts.contains(QString("Node 'Width':failed to save value '%1'. %2")
                                                        .arg(before == 48 ? 40 : 48).arg(QString::fromLocal8Bit(error))))
        << watcher.messages[0].texts.toStdString();
    // The camera keeps its old value, and after the re-read the editor shows that value rather
    // than what was typed.
    EXPECT_EQ(CameraInt("Width"), before);
    auto* ctrl = qobject_cast<QIntegerParamSetCtrl*>(w->FeatureTree()->itemWidget(w->FeatureItems().value("Width"), 1));
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->GetValue(), before);
    // Unlocks again without checking the result.
    m_camera->SetIntegerNodePropertyValue("TLParamsLocked", 0);
}

TEST_F(FeaturesOnSim, FavoriteAddedFromTheMenuPersistsAcrossRestarts)
{
    // Starts without a favorites file, so that only this test's favorite ends up in it.
    QFile::remove(QFeaturesWidget::FavoritesFilePath());
    if (!Start())
        return;
    {
        auto w = OpenWidget();
        AddFavoriteFromMenu(*w, "Gain");
        ASSERT_TRUE(w->FavoriteItems().contains("Gain"));
        // The read after adding the favorite creates the favorite item's editor.
        ASSERT_TRUE(WaitReads(*w));
        EXPECT_TRUE(w->FeatureTree()->itemWidget(w->FavoriteItems().value("Gain"), 1));
    }
    // The first widget was destroyed when the block closed, writing the file; this second widget
    // reads it on start.
    auto w = OpenWidget();  // a new start reads the file
    EXPECT_EQ(w->Favorites().value("Gain"), "Float");
    ASSERT_TRUE(w->FavoriteItems().contains("Gain"));
    // Gain is a Float, so its favorite editor is expected to be a line edit.
    EXPECT_TRUE(EditorOf<QPropertyLineEdit>(*w, "Gain", true));
    w.reset();
    QFile::remove(QFeaturesWidget::FavoritesFilePath());
}

// After a start with an unreadable file, a list the user makes is written and the old file
// is kept aside.
TEST_F(FeaturesOnSim, NewFavoritesAfterAnUnreadableFileAreKeptAndTheFileSetAside)
{
    const QString path = QFeaturesWidget::FavoritesFilePath();
    // Removes any earlier set-aside copy, so the one checked below comes from this run.
    QFile::remove(path + ".unreadable");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A truncated document that cannot be parsed.
        f.write("<Favorites><Feature>");
    }
    if (!Start())
        return;
    {
        auto w = OpenWidget();
        EXPECT_TRUE(w->Favorites().isEmpty());
        // The widget is destroyed when the block closes, which writes the new list.
        AddFavoriteFromMenu(*w, "Gain");
    }
    QFile now(path), aside(path + ".unreadable");
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The new file holds only Gain, in the widget's own format.
    EXPECT_EQ(now.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
                                        "<Favorites><Feature><Name>Gain</Name><Type>Float</Type></Feature></Favorites>"));
    // The unreadable bytes are kept unchanged in the .unreadable copy.
    EXPECT_EQ(aside.readAll(), QByteArray("<Favorites><Feature>"));
    QFile::remove(path);
    QFile::remove(path + ".unreadable");
}

TEST_F(FeaturesOnSim, SavedAttributesLoadBack)
{
    const std::string description = WriteTestDescription(m_dir.path());
    ASSERT_FALSE(description.empty());
    if (!Start(description))
        return;
    auto w = OpenWidget();
    DialogWatcher watcher;
    // Width is set to 48 before saving, so a load can later be told apart from the 32 set in
    // between.
    ASSERT_TRUE(m_camera->SetIntegerNodePropertyValue("Width", 48));
    const QString path = m_dir.path() + "/attributes.xml";
    // The watcher answers the save dialog, and later the load dialog, with this path.
    watcher.fileAnswer = path;
    // The spy is made before the save starts, so its result signal cannot be missed.
    QSignalSpy saved(w->LoadSaveThread(), &QFeaturesLoadSaveThread::SigFeaturesSaveRst);
    w->SaveCamFeatures();
    ASSERT_TRUE(saved.wait(30000));
    // The thread says its result just before it ends: a load started before
    // then is refused as "Thread is running.", as a user's click would be.
    ASSERT_TRUE(w->LoadSaveThread()->wait(30000)) << "the save thread never ended";
    // Argument 0 is success and argument 1 a message, which is printed when no file appears.
    ASSERT_TRUE(saved.at(0).at(0).toBool());
    ASSERT_TRUE(QFile::exists(path)) << saved.at(0).at(1).toString().toStdString() << " dialogs " << watcher.fileDialogs;

    // Width is changed away from 48 so the load must put 48 back.
    ASSERT_TRUE(m_camera->SetIntegerNodePropertyValue("Width", 32));
    QSignalSpy loaded(w->LoadSaveThread(), &QFeaturesLoadSaveThread::SigFeaturesLoadRst);
    w->LoadCamFeatures();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    ASSERT_TRUE(WaitReads(*w));
    EXPECT_EQ(CameraInt("Width"), 48);
    // One file dialog for the save and one for the load.
    EXPECT_EQ(watcher.fileDialogs, 2);
    ASSERT_FALSE(watcher.messages.isEmpty());
    // The last message is the load's completion notice, with the title the widget gives it.
    EXPECT_TRUE(watcher.messages.last().texts.contains("Loading attributes completed."));
    EXPECT_EQ(watcher.messages.last().title, "Lumo");
    auto* ctrl = qobject_cast<QIntegerParamSetCtrl*>(w->FeatureTree()->itemWidget(w->FeatureItems().value("Width"), 1));
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->GetValue(), 48);
}

TEST_F(FeaturesOnSim, BurstOfWritesReadsOnceTheLastWrittenFeaturesList)
{
    const std::string description = WriteTestDescription(m_dir.path());
    ASSERT_FALSE(description.empty());
    if (!Start(description))
        return;
    auto w = OpenWidget();
    // started counts the reader thread's runs; the three edits below must start it only once.
    QSignalSpy runs(w->FeaturesReader(), &QThread::started);
    QSignalSpy reports(w->FeaturesReader(), &QGetFeaturesThread::SigUpdataFeature);
    // Three edits before the GUI thread returns to its loop: the one timer restarts each time.
    w->OnIntegerNodeValueChanged("Width", 48);
    w->OnIntegerNodeValueChanged("Height", 40);
    w->OnIntegerNodeValueChanged("OffsetX", 0);
    ASSERT_TRUE(WaitReads(*w));
    // Three edits before the loop runs give one run of the reader.
    EXPECT_EQ(runs.size(), 1);
    const QList<QString> list = w->GetFeatureInvalidatorList("OffsetX");
    // The read covers OffsetX's invalidator list, the last edit's list, and not all three lists
    // combined.
    EXPECT_EQ(Reported(reports, false), QSet<QString>(list.begin(), list.end()));
    // All three edits reach the camera, even though only one read follows them.
    EXPECT_EQ(CameraInt("Width"), 48);
    EXPECT_EQ(CameraInt("Height"), 40);
}

TEST_F(FeaturesOnSim, ChoicesInBooleanAndEnumerationEditorsAreWritten)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    auto* boolean = EditorOf<QPropertyComboBox>(*w, "AcquisitionFrameRateEnable");
    ASSERT_TRUE(boolean);
    // Entry 0 is True and entry 1 is False.
    EXPECT_EQ(boolean->itemText(0), "True");
    EXPECT_EQ(boolean->itemText(1), "False");
    int flag = -1;
    ASSERT_TRUE(m_camera->GetBooleanNodePropertyValue("AcquisitionFrameRateEnable", &flag));
    // The combo shows the camera's flag: index 0 when set, 1 when clear.
    EXPECT_EQ(boolean->currentIndex(), flag ? 0 : 1);
    // Choosing the other entry is the edit; the widget writes it and reads again.
    boolean->setCurrentIndex(flag ? 1 : 0);
    ASSERT_TRUE(WaitReads(*w));
    int now = -1;
    ASSERT_TRUE(m_camera->GetBooleanNodePropertyValue("AcquisitionFrameRateEnable", &now));
    EXPECT_EQ(now, flag ? 0 : 1);

    auto* mode = EditorOf<QPropertyComboBox>(*w, "AcquisitionMode");
    ASSERT_TRUE(mode);
    // The simulator's AcquisitionMode is expected to offer three entries, SingleFrame first.
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), "SingleFrame");
    mode->setCurrentIndex(1);
    ASSERT_TRUE(WaitReads(*w));
    int value = -1;
    ASSERT_TRUE(m_camera->GetEnumerationNodePropertyValue("AcquisitionMode", &value, nullptr, 0));
    // Index 1 is written as enumeration value 1.
    EXPECT_EQ(value, 1);
    mode = EditorOf<QPropertyComboBox>(*w, "AcquisitionMode");  // rebuilt by the re-read
    ASSERT_TRUE(mode);
    EXPECT_TRUE(mode->isEnabled());
    // The rebuilt editor is enabled and its current entry carries the value just written.
    EXPECT_EQ(mode->currentData().toInt(), 1);
}

// An edit whose editor is destroyed before its queued signal arrives is dropped, not followed
// through a dangling pointer.
TEST_F(FeaturesOnSim, SignalOfAnEditorRebuiltMeanwhileIsIgnored)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    DialogWatcher watcher;
    auto* mode = EditorOf<QPropertyComboBox>(*w, "AcquisitionMode");
    ASSERT_TRUE(mode);
    int before = -1;
    ASSERT_TRUE(m_camera->GetEnumerationNodePropertyValue("AcquisitionMode", &before, nullptr, 0));
    // A value that differs from the current one, so a write would show on the camera.
    const int other = before == 1 ? 2 : 1;
    // The editor's change signal, carrying the editor itself, is emitted as an edit would emit it;
    // the handling of it is expected to wait in the event queue.
    emit mode->SigPropertyChanged("AcquisitionMode", other, mode);
    // A record such as a read would report: read-write, with the camera's current value.
    _FEATURE_VALUE_ record;
    record.nAccessMode = GenApi_3_0::RW;
    record.nEnumValue = before;
    // Handling the record builds a new editor for the feature, so the one that sent the signal is
    // no longer in the tree.
    w->OnUpdateFeatures("AcquisitionMode", QVariant::fromValue(record), false);  // replaces the editor
    ASSERT_NE(EditorOf<QPropertyComboBox>(*w, "AcquisitionMode"), mode);
    QPointer<QPropertyComboBox> old(mode);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old editor goes first
    // The old editor is deleted before the queued signal is delivered.
    ASSERT_TRUE(old.isNull());
    // The queued signal now arrives naming a destroyed editor. The widget is expected to drop it:
    // no write, no message.
    QCoreApplication::processEvents();
    int after = -1;
    ASSERT_TRUE(m_camera->GetEnumerationNodePropertyValue("AcquisitionMode", &after, nullptr, 0));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(watcher.messages.isEmpty());
}

TEST_F(FeaturesOnSim, SearchShowsMatchesAndClearingRestoresTheLevelView)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    // Index 0 is the widest view, so Gain is shown before the search.
    w->UserLevelCombo()->setCurrentIndex(0);
    QTreeWidgetItemEx* width = w->FeatureItems().value("Width");
    QTreeWidgetItemEx* gain = w->FeatureItems().value("Gain");
    ASSERT_TRUE(width && gain);
    ASSERT_FALSE(gain->isHidden());
    QTest::keyClicks(w->SearchEdit(), "widt");
    EXPECT_FALSE(gain->isHidden());  // typing alone does not search
    // Enter runs the search for "widt": Width stays shown and Gain, which does not match, is
    // hidden.
    QTest::keyClick(w->SearchEdit(), Qt::Key_Return);
    EXPECT_FALSE(width->isHidden());
    EXPECT_TRUE(gain->isHidden());
    // The category holding a match is expanded so the match can be seen.
    EXPECT_TRUE(width->parent()->isExpanded());
    // Clearing the field restores the level view, so Gain shows again.
    w->SearchEdit()->clear();
    EXPECT_FALSE(gain->isHidden());
}

TEST_F(FeaturesOnSim, ClickShowsTheDocumentationWithTheLiveRange)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    QTreeWidgetItemEx* width = w->FeatureItems().value("Width");
    ASSERT_TRUE(width);
    w->FeatureTree()->scrollToItem(width);
    // Clicks the centre of Width's row, as a user would, which fills the description pane.
    QTest::mouseClick(w->FeatureTree()->viewport(), Qt::LeftButton, {},
                      w->FeatureTree()->visualItemRect(width).center());
    const QString text = w->DescriptionPane()->toPlainText();
    EXPECT_TRUE(text.contains("Node Name:Width")) << text.toStdString();
    EXPECT_TRUE(text.contains("Type:Integer"));
    long long v = 0, mx = 0, mn = 0;
    // Value, maximum and minimum are read live from the camera; the pane must show that same
    // range.
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("Width", &v, &mx, &mn));
    EXPECT_TRUE(text.contains(QString("Min:%1").arg(mn)));
    EXPECT_TRUE(text.contains(QString("Max:%1").arg(mx)));
}

TEST_F(FeaturesOnSim, GrabStartAndStopReadTheLockedFeaturesAndFavorites)
{
    // An empty result is not asserted here; Start then uses the simulator's built-in description.
    const std::string description = WriteTestDescription(m_dir.path());
    if (!Start(description))
        return;
    auto w = OpenWidget();
    QSignalSpy reports(w->FeaturesReader(), &QGetFeaturesThread::SigUpdataFeature);
    // The start triggers one read; the stop is expected to be queued behind it.
    w->OnCameraStartShot();
    w->OnCameraStopShot();  // while the first read runs: queued, not lost
    ASSERT_TRUE(WaitReads(*w));
    QStringList names;
    for (const QList<QVariant>& r : reports)
        names << r.at(0).toString();
    QStringList expected;
    // The locked features are collected in the order the widget lists them.
    for (const QString& n : w->TLParamsLockedList())
        expected << n;
    // Both reads must report exactly the locked features, in that order, one run after the other.
    EXPECT_EQ(names, expected + expected);
}

TEST_F(FeaturesOnSim, PacketSizeFarFromTheMeasuredOneIsWrittenAfterAHint)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    DialogWatcher watcher;
    // The measured packet size; a negative value counts as nothing measured.
    const int best = m_camera->GetCheckPacketSize();
    long long v = 0, mx = 0, mn = 0;
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("GevSCPSPacketSize", &v, &mx, &mn));
    // More than 500 below the measured size and still on the node's increment grid.
    const long long far = best >= 0 && best - 504 >= mn ? best - 504 : mn;
    w->OnIntegerNodeValueChanged("GevSCPSPacketSize", far);
    ASSERT_TRUE(WaitReads(*w));
    QStringList seen;
    for (const auto& m : watcher.messages)
        seen << m.texts;
    // A hint naming the measured size is expected only when the written value is more than 500
    // below it.
    if (best >= 0 && far < best - 500) {
        ASSERT_EQ(watcher.messages.size(), 1) << seen.join(" // ").toStdString() << " best " << best << " far " << far;
        EXPECT_TRUE(watcher.messages[0].texts.contains(QString("Recommended value: %1").arg(best)));
    } else {
        EXPECT_TRUE(watcher.messages.isEmpty());  // nothing measured, or nothing far enough
    }
    long long now = 0;
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("GevSCPSPacketSize", &now));
    // The value is written in both cases, hint or not.
    EXPECT_EQ(now, far);
}

TEST_F(FeaturesOnSim, RefusedEnumerationWriteShowsTheMessageAndReEnablesTheEditor)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    DialogWatcher watcher;
    ASSERT_TRUE(m_camera->SetIntegerNodePropertyValue("TLParamsLocked", 1));  // pixel format is locked now
    auto* format = EditorOf<QPropertyComboBox>(*w, "PixelFormat");
    ASSERT_TRUE(format);
    ASSERT_GT(format->count(), 1);
    int before = -1;
    ASSERT_TRUE(m_camera->GetEnumerationNodePropertyValue("PixelFormat", &before, nullptr, 0));
    // Chooses an entry other than the current one.
    format->setCurrentIndex(format->currentIndex() == 0 ? 1 : 0);
    ASSERT_TRUE(WaitReads(*w));
    ASSERT_EQ(watcher.messages.size(), 1);
    // The message names PixelFormat and the refused value.
    EXPECT_TRUE(watcher.messages[0].texts.contains("Node 'PixelFormat':failed to save value"));
    format = EditorOf<QPropertyComboBox>(*w, "PixelFormat");
    ASSERT_TRUE(format);
    // After the read, the rebuilt editor is enabled again and shows the camera's unchanged format.
    EXPECT_TRUE(format->isEnabled());
    EXPECT_EQ(format->currentData().toInt(), before);
    m_camera->SetIntegerNodePropertyValue("TLParamsLocked", 0);
}

// Trigger mode On is told to the camera object once the camera has had its time after the
// write, without freezing the window meanwhile; Off is told before the write.
TEST_F(FeaturesOnSim, TriggerModeIsToldToTheCameraObjectAroundTheWrite)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    // The camera object starts in trigger mode 0, so the change to 1 can be observed.
    m_camera->SetTriggerMode(0);
    QSignalSpy told(w.get(), &QFeaturesWidget::SigTriggerModeChanged);
    auto* mode = EditorOf<QPropertyComboBox>(*w, "TriggerMode");
    ASSERT_TRUE(mode);
    // Entry value 1 switches trigger mode on.
    mode->setCurrentIndex(mode->findData(1));
    QCoreApplication::processEvents();  // the queued edit is written
    int value = -1;
    ASSERT_TRUE(m_camera->GetEnumerationNodePropertyValue("TriggerMode", &value, nullptr, 0));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(m_camera->GetTriggerMode(), 0);  // not yet
    EXPECT_EQ(told.size(), 0);
    // The change signal arrives later, while the event loop runs, within 10 s; only then does the
    // camera object hold mode 1.
    ASSERT_TRUE(told.wait(10000));
    EXPECT_EQ(m_camera->GetTriggerMode(), 1);
    ASSERT_TRUE(WaitReads(*w));

    mode = EditorOf<QPropertyComboBox>(*w, "TriggerMode");
    ASSERT_TRUE(mode);
    // Switching off is told at once: during this one processEvents, the camera object is back at 0
    // and a second signal has come.
    mode->setCurrentIndex(mode->findData(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_camera->GetTriggerMode(), 0);
    EXPECT_EQ(told.size(), 2);
    ASSERT_TRUE(WaitReads(*w));
}

// After live view stops, the first press of "AcquisitionStart" only clears that state.
TEST_F(FeaturesOnSim, FirstAcquisitionStartAfterAStopIsSwallowed)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    DialogWatcher watcher;
    // Stopping live view sets the state in which the next AcquisitionStart is swallowed.
    w->OnCameraStopShot();
    ASSERT_TRUE(WaitReads(*w));
    QTreeWidgetItemEx* item = w->FeatureItems().value("AcquisitionStart");
    ASSERT_TRUE(item);
    w->FeatureTree()->scrollToItem(item);
    auto* button = qobject_cast<QPushButton*>(w->FeatureTree()->itemWidget(item, 1));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled());
    // The first click only clears that state: nothing runs, and the button stays enabled.
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->isEnabled());  // nothing executed
    // The spy is made after the first click, so it counts only runs caused by the second.
    QSignalSpy runs(w->FeaturesReader(), &QThread::started);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isEnabled());  // executing; the re-read rebuilds it
    ASSERT_TRUE(WaitReads(*w));
    EXPECT_EQ(runs.size(), 1);
    // Stops the acquisition the second click started; the result is not checked.
    m_camera->SetCommandNodePropertyValue("AcquisitionStop");
}

// What the user types into the tree's editors reaches the camera only when it is a number; a number
// outside the range is written clamped, one off the increment's grid snapped down, and the
// message log says once which value went instead.
TEST_F(FeaturesOnSim, TypedTextThatIsNoNumberWritesNothingAndAClampedValueIsLogged)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    // Width's maximum gives the expected value for the too-large case.
    long long width = 0, widthMax = 0, widthMin = 0;
    ASSERT_TRUE(m_camera->GetIntegerNodePropertyValue("Width", &width, &widthMax, &widthMin));
    struct Case
    {
        const char* feature;
        const char* typed;
        double written; // NAN: nothing written
        QString logged;
    };
    // Text that is no number writes nothing; this includes an empty field and a bare "0x". 99999
    // is written as the maximum. 33 is snapped down to 32, while 36 is already on the grid and is
    // not logged. For ExposureTime, 5 is written as 10.001 and logged.
    const Case cases[] = {
        {"Width", "abc", NAN, {}},
        {"Width", "12x", NAN, {}},
        {"Width", "", NAN, {}},
        {"Width", "0x", NAN, {}},
        {"Width", "99999", double(widthMax), QString("Width: %1 written instead of 99999.").arg(widthMax)},
        {"Width", "33", 32, "Width: 32 written instead of 33."},  // the simulator's Width steps by 4
        {"Width", "36", 36, {}},
        {"ExposureTime", "abc", NAN, {}},
        {"ExposureTime", "1e", NAN, {}},
        {"ExposureTime", "5", 10.001, "ExposureTime: 10.001 written instead of 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + " <" + c.typed + ">");
        QTreeWidgetItemEx* item = w->FeatureItems().value(c.feature);
        ASSERT_TRUE(item);
        QWidget* editor = w->FeatureTree()->itemWidget(item, 1);
        QLineEdit* edit = nullptr;
        // Integer features are edited through the slider control's line edit; floats use a
        // property line edit.
        if (auto* ctrl = qobject_cast<QIntegerParamSetCtrl*>(editor))
            edit = ctrl->LineEdit();
        else
            edit = qobject_cast<QPropertyLineEdit*>(editor);
        ASSERT_TRUE(edit);
        const QString shown = edit->text();
        float before = 0;
        long long beforeInt = 0;
        // Only ExposureTime is a float among these cases.
        const bool isFloat = QLatin1String(c.feature) == QLatin1String("ExposureTime");
        ASSERT_TRUE(isFloat ? m_camera->GetFloatNodePropertyValue(c.feature, &before)
                            : m_camera->GetIntegerNodePropertyValue(c.feature, &beforeInt));
        QSignalSpy log(QFunction::Instance(), &QFunction::SigShowMessage);
        QSignalSpy reads(w.get(), &QFeaturesWidget::SigFeaturesUpdated);
        edit->setFocus();
        edit->selectAll();
        // For the empty case, Backspace deletes the selected text and leaves the field empty.
        if (*c.typed)
            QTest::keyClicks(edit, c.typed);
        else
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Return);
        if (std::isnan(c.written)) {
            // The write would be queued: let it come if it were to.
            QTest::qWait(300);
            // No read follows, and the editor shows its old text again.
            EXPECT_EQ(reads.count(), 0);
            EXPECT_EQ(edit->text(), shown);
            if (isFloat) {
                float now = 0;
                ASSERT_TRUE(m_camera->GetFloatNodePropertyValue(c.feature, &now));
                EXPECT_EQ(now, before);
            } else {
                EXPECT_EQ(CameraInt(c.feature), beforeInt);
            }
            EXPECT_EQ(log.count(), 0);
            continue;
        }
        // The read may already have finished while the keys were handled, so the count is checked
        // before waiting.
        ASSERT_TRUE(reads.count() > 0 || reads.wait(60000));
        if (isFloat) {
            float now = 0;
            ASSERT_TRUE(m_camera->GetFloatNodePropertyValue(c.feature, &now));
            // The float is compared within 1e-3, since it is read back as a float.
            EXPECT_NEAR(now, c.written, 1e-3);
        } else {
            EXPECT_EQ(CameraInt(c.feature), static_cast<long long>(c.written));
        }
        QStringList lines;
        for (const QList<QVariant>& r : log)
            lines << r.at(2).toString();
        EXPECT_EQ(lines.join('\n').toStdString(), c.logged.toStdString());
    }
}

// A text longer than the camera's string holds is written cut, and the message log says so.
TEST_F(FeaturesOnSim, TypedTextLongerThanTheStringIsWrittenCutAndLogged)
{
    if (!Start())
        return;
    auto w = OpenWidget();
    QTreeWidgetItemEx* item = w->FeatureItems().value("DeviceUserID");
    ASSERT_TRUE(item);
    auto* edit = qobject_cast<QPropertyLineEdit*>(w->FeatureTree()->itemWidget(item, 1));
    ASSERT_TRUE(edit);
    // The spies are made before typing so the write's log line and read are both caught.
    QSignalSpy log(QFunction::Instance(), &QFunction::SigShowMessage);
    QSignalSpy reads(w.get(), &QFeaturesWidget::SigFeaturesUpdated);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "abcdefghijklmnopqrst");  // 20 letters; the register holds 16 bytes
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(reads.count() > 0 || reads.wait(60000));
    char value[64] = {};
    ASSERT_TRUE(m_camera->GetStringRegNodePropertyValue("DeviceUserID", value, sizeof value));
    // Fifteen letters, one fewer than the register's 16 bytes, are kept.
    EXPECT_STREQ(value, "abcdefghijklmno");
    QStringList lines;
    for (const QList<QVariant>& r : log)
        lines << r.at(2).toString();
    EXPECT_EQ(lines.join('\n').toStdString(),
              "DeviceUserID: abcdefghijklmno written instead of abcdefghijklmnopqrst.");
}

// A camera's description texts are shown in the tree's items, tool tips and description pane as
// they stand: markup in them never renders, so an `<img src=...>` never opens a local file.
TEST_F(FeaturesOnSim, DescriptionTextsWithMarkupAreShownAsTheyStand)
{
    UntouchedFolder folder;
    ASSERT_TRUE(folder.Ok());
    // Description text carrying markup that would load an image from the folder if it were
    // rendered.
    const QString text = QStringLiteral("<img src=%1> <a href=file:///etc/passwd>Gain</a>").arg(folder.Image());
    const std::string description = WriteDescriptionWithTexts(m_dir.path(), text);
    ASSERT_FALSE(description.empty());
    if (!Start(description))
        return;
    auto w = OpenWidget();
    QTreeWidgetItemEx* gain = w->FeatureItems().value("Gain");
    ASSERT_TRUE(gain);
    w->FeatureTree()->scrollToItem(gain);
    (void)w->grab();
    // The item shows the raw text, tags included.
    EXPECT_EQ(gain->text(0), text);
    QTreeWidgetEx* tree = w->FeatureTree();
    tree->setCurrentItem(gain, 0);
    const QModelIndex name = tree->currentIndex();
    // The name column's tool tip is the raw text.
    EXPECT_EQ(HoverToolTip(tree, name), text);
    // The value column's tool tip includes the raw text among other content.
    const QString valueTip = HoverToolTip(tree, name.sibling(name.row(), 1));
    EXPECT_TRUE(valueTip.contains(text)) << valueTip.toStdString();
    // Emitting itemClicked fills the description pane as a click would.
    emit tree->itemClicked(gain, 0);
    (void)w->DescriptionPane()->grab();
    EXPECT_TRUE(w->DescriptionPane()->toPlainText().contains(text));
    // The folder's image was never opened while painting the tree, the tool tips or the pane.
    EXPECT_FALSE(folder.Opened());
}

namespace {

// Features of the simulator's own description plus some over its scratch registers, listed in a
// category of their own: a 32-bit mask shown in hex, a signed 32-bit integer shown in hex (its range
// the register's), a 32-bit unsigned integer with a slider, an
// exposure whose maximum the camera computes from a frame rate (33333.334 us, no float), a
// trigger source whose line entry is offered only while the line is an input, and a command.
constexpr uint32_t kMaskReg = lm::gigesim::kDevScratchBase;
// Scratch offsets: mask 0x00, wide 0x04, exposure 0x08 to 0x0f, line mode 0x10, source 0x14,
// trigger 0x18 and signed hex 0x1c, so no two registers overlap.
constexpr uint32_t kWideReg = kMaskReg + 0x04;
constexpr uint32_t kExposureReg = kMaskReg + 0x08;  // 8 bytes: a double
constexpr uint32_t kLineModeReg = kMaskReg + 0x10;
constexpr uint32_t kSourceReg = kMaskReg + 0x14;
constexpr uint32_t kTriggerReg = kMaskReg + 0x18;
constexpr uint32_t kSignedHexReg = kMaskReg + 0x1c;
// 1000000 / 29.9999994, about 33333.334: the SwissKnife's result for TestFrameRate.
constexpr double kExposureMax = 1000000 / 29.9999994;

std::string WriteWritesDescription(const QString& folder)
{
    QDomDocument doc = SimulatorDescription();
    if (doc.isNull())
        return {};
    // Builds one register element with a hex address; extra goes just before Endianess.
    auto reg = [](const char* name, const char* tag, uint32_t address, int length, const char* extra) {
        return QString("<%1 Name=\"%2\" NameSpace=\"Custom\"><Address>0x%3</Address><Length>%4</Length>"
                       "<AccessMode>RW</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable>%5"
                       "<Endianess>BigEndian</Endianess></%1>")
            .arg(tag, name)
            .arg(address, 0, 16)
            .arg(length)
            .arg(extra);
    };
    // The first arg call fills %1 to %6; the separate one after it fills %7, the lowest marker
    // left.
    const QString xml =
        QString("<R>"
                "<Category Name=\"WriteTests\" NameSpace=\"Custom\"><pFeature>TestMask</pFeature>"
                "<pFeature>TestWide</pFeature><pFeature>TestExposure</pFeature><pFeature>TestLineMode</pFeature>"
                "<pFeature>TestSource</pFeature><pFeature>TestTrigger</pFeature><pFeature>TestSignedHex</pFeature>"
                "</Category>"
                "<Integer Name=\"TestMask\" NameSpace=\"Custom\"><pValue>TestMaskReg</pValue><Min>0</Min>"
                "<Max>4294967295</Max><Representation>HexNumber</Representation></Integer>%1"
                "<Integer Name=\"TestWide\" NameSpace=\"Custom\"><pValue>TestWideReg</pValue><Min>0</Min>"
                "<Max>4294967295</Max><Representation>Linear</Representation></Integer>%2"
                "<Float Name=\"TestExposure\" NameSpace=\"Custom\"><pValue>TestExposureReg</pValue><Min>0</Min>"
                "<pMax>TestExposureMax</pMax></Float>%3"
                "<SwissKnife Name=\"TestExposureMax\" NameSpace=\"Custom\"><pVariable Name=\"RATE\">TestFrameRate"
                "</pVariable><Formula>1000000 / RATE</Formula></SwissKnife>"
                "<Float Name=\"TestFrameRate\" NameSpace=\"Custom\"><Value>29.9999994</Value></Float>"
                "<Enumeration Name=\"TestLineMode\" NameSpace=\"Custom\"><EnumEntry Name=\"Input\"><Value>0</Value>"
                "</EnumEntry><EnumEntry Name=\"Output\"><Value>1</Value></EnumEntry>"
                "<pValue>TestLineModeReg</pValue></Enumeration>%4"
                "<Enumeration Name=\"TestSource\" NameSpace=\"Custom\"><EnumEntry Name=\"Software\"><Value>0</Value>"
                "</EnumEntry><EnumEntry Name=\"Line1\"><pIsAvailable>TestLine1IsInput</pIsAvailable>"
                "<Value>1</Value></EnumEntry><pValue>TestSourceReg</pValue></Enumeration>%5"
                "<IntSwissKnife Name=\"TestLine1IsInput\" NameSpace=\"Custom\"><pVariable Name=\"MODE\">"
                "TestLineModeReg</pVariable><Formula>MODE = 0</Formula></IntSwissKnife>"
                "<Command Name=\"TestTrigger\" NameSpace=\"Custom\"><pValue>TestTriggerReg</pValue>"
                "<CommandValue>1</CommandValue></Command>%6"
                "<Integer Name=\"TestSignedHex\" NameSpace=\"Custom\"><pValue>TestSignedHexReg</pValue>"
                "<Representation>HexNumber</Representation></Integer>%7"
                "</R>")
            .arg(reg("TestMaskReg", "IntReg", kMaskReg, 4, "<Sign>Unsigned</Sign>"),
                 reg("TestWideReg", "IntReg", kWideReg, 4, "<Sign>Unsigned</Sign>"),
                 reg("TestExposureReg", "FloatReg", kExposureReg, 8, ""),
                 reg("TestLineModeReg", "IntReg", kLineModeReg, 4, "<Sign>Unsigned</Sign>"),
                 reg("TestSourceReg", "IntReg", kSourceReg, 4, "<Sign>Unsigned</Sign>"),
                 reg("TestTriggerReg", "IntReg", kTriggerReg, 4, "<Sign>Unsigned</Sign>"))
            .arg(reg("TestSignedHexReg", "IntReg", kSignedHexReg, 4, "<Sign>Signed</Sign>"));
    // The new elements are parsed under a wrapper root R, and each top-level child is then
    // imported into the description.
    QDomDocument extra;
    if (!extra.setContent(xml))
        return {};
    QDomElement root = doc.documentElement();
    for (QDomElement e = extra.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        root.appendChild(doc.importNode(e, true));
    // WriteTests is added to the category named Root, so the tree lists the new category.
    for (QDomElement c = root.firstChildElement("Category"); !c.isNull(); c = c.nextSiblingElement("Category"))
        if (c.attribute("Name") == "Root") {
            QDomElement ref = doc.createElement("pFeature");
            ref.appendChild(doc.createTextNode("WriteTests"));
            c.appendChild(ref);
        }
    return SaveDocument(doc, folder + "/WritesCamera.xml");
}

// Types into a line edit and presses Enter, as a user does (a Latin-1 letter as its own key).
void TypeAndEnter(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    for (QChar c : text) {
        // ASCII goes through keyClick; any other character is sent as a key event carrying its
        // text, with the code of its upper-case form as the key.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

QStringList Entries(QComboBox* combo)
{
    QStringList names;
    // A null combo gives an empty list.
    for (int i = 0; combo && i < combo->count(); ++i)
        names << combo->itemText(i);
    return names;
}

class WritesOnSim : public FeaturesOnSim
{
protected:
    bool StartWrites()
    {
        const std::string description = WriteWritesDescription(m_dir.path());
        EXPECT_FALSE(description.empty());
        // Start is not tried when the description could not be written.
        return !description.empty() && Start(description);
    }
    // Reads the register straight from the first simulator, bypassing the camera object.
    uint32_t SimReg(uint32_t address) { return m_sims[0]->readRegister(address); }

    // Types the text into the editor and presses Enter; once the tree has read again, no message
    // says the camera refused it.
    void TypeAccepted(QFeaturesWidget& w, QLineEdit* edit, const QString& text)
    {
        ASSERT_TRUE(edit);
        DialogWatcher watcher;
        TypeAndEnter(edit, text);
        ASSERT_TRUE(WaitReads(w));
        // Any message after the read would mean the camera refused the value; the first one is
        // printed.
        EXPECT_TRUE(watcher.messages.isEmpty()) << watcher.messages.value(0).texts.toStdString();
    }
};

}  // namespace

// 0x80000000 and above are a 32-bit mask's upper half, not negative numbers below its minimum 0.
TEST_F(WritesOnSim, HexMaskTakesEveryValueOfItsRange)
{
    if (!StartWrites())
        return;
    auto w = OpenWidget();
    // Only the top bit, all ones, and the largest value below the top bit.
    for (uint32_t value : {0x80000000u, 0xffffffffu, 0x7fffffffu}) {
        // Typed in lower-case hex with 0x, the form the editor is expected to show after the
        // re-read.
        const QString typed = QString("0x%1").arg(value, 0, 16);
        SCOPED_TRACE(typed.toStdString());
        auto* edit = EditorOf<QPropertyLineEdit>(*w, "TestMask");
        ASSERT_TRUE(edit);
        ASSERT_EQ(edit->GetKind(), 3);
        TypeAccepted(*w, edit, typed);
        // The register must hold the typed bits unchanged.
        EXPECT_EQ(SimReg(kMaskReg), value);
        ASSERT_TRUE(EditorOf<QPropertyLineEdit>(*w, "TestMask"));
        // After the re-read, the editor shows exactly the text typed.
        EXPECT_EQ(EditorOf<QPropertyLineEdit>(*w, "TestMask")->text(), typed);
    }
}

// A signed 32-bit feature in hex takes its negative values as the editor shows them (-3 is
// 0xfffffffd); a text beyond its 32 bits writes nothing and shows the value again.
TEST_F(WritesOnSim, SignedHexFeatureTakesItsNegativeValues)
{
    if (!StartWrites())
        return;
    auto w = OpenWidget();
    // The cases run in order: the last, with 33 bits, writes nothing, so the value stays
    // 2147483647 from the case before it.
    const struct
    {
        const char* typed;
        bool written;
        long long value;  // the feature's value afterwards
    } cases[] = {
        {"0xfffffffd", true, -3},
        {"0x80000000", true, -2147483648LL},
        {"0x7fffffff", true, 2147483647LL},
        {"0x100000000", false, 2147483647LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* edit = EditorOf<QPropertyLineEdit>(*w, "TestSignedHex");
        ASSERT_TRUE(edit);
        ASSERT_EQ(edit->GetKind(), 3);
        const QString before = edit->text();
        DialogWatcher watcher;
        // Empties the write log so only this case's writes are looked at.
        m_sims[0]->takeWriteLog();
        TypeAndEnter(edit, c.typed);
        if (c.written) {
            ASSERT_TRUE(WaitReads(*w));
        } else {
            QCoreApplication::processEvents();  // a queued write would run here
            for (const lm::gigesim::RegisterWrite& write : m_sims[0]->takeWriteLog())
                EXPECT_NE(write.address, kSignedHexReg);
        }
        EXPECT_TRUE(watcher.messages.isEmpty()) << watcher.messages.value(0).texts.toStdString();
        EXPECT_EQ(CameraInt("TestSignedHex"), c.value);
        ASSERT_TRUE(EditorOf<QPropertyLineEdit>(*w, "TestSignedHex"));
        // A written case shows the typed text; a refused one shows the text from before.
        EXPECT_EQ(EditorOf<QPropertyLineEdit>(*w, "TestSignedHex")->text(),
                  c.written ? QString(c.typed) : before);
    }
}

// A 32-bit unsigned integer (0 to 4294967295): its slider spans that range, and a value typed
// beside it above 2147483647 is written as it is.
TEST_F(WritesOnSim, UnsignedIntegerSliderSpansTheNodesRange)
{
    if (!StartWrites())
        return;
    auto w = OpenWidget();
    auto* ctrl = EditorOf<QIntegerParamSetCtrl>(*w, "TestWide");
    ASSERT_TRUE(ctrl);
    // The slider starts at 0 and has a positive maximum, though the node's range reaches
    // 4294967295.
    EXPECT_EQ(ctrl->Slider()->minimum(), 0);
    EXPECT_GT(ctrl->Slider()->maximum(), 0);
    // The tool tip names the node's full range.
    EXPECT_EQ(ctrl->LineEdit()->toolTip(), "Range: 0 to 4294967295");
    // 4000000000 is above 2147483647 and must be written unchanged.
    TypeAccepted(*w, ctrl->LineEdit(), "4000000000");
    EXPECT_EQ(SimReg(kWideReg), 4000000000u);
    ctrl = EditorOf<QIntegerParamSetCtrl>(*w, "TestWide");
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->GetValue(), 4000000000LL);
    EXPECT_EQ(ctrl->LineEdit()->text(), "4000000000");
    // 4000000000 is past half of 4294967295, so the slider must sit past its middle.
    EXPECT_GT(ctrl->Slider()->value(), ctrl->Slider()->maximum() / 2);
}

// An exposure whose maximum the camera computes (33333.334, no float): typed at or above it, the
// value kept just inside is written, and the tool tip shows a maximum the camera takes.
TEST_F(WritesOnSim, FloatAtItsComputedMaximumIsWrittenInTheNodesPrecision)
{
    if (!StartWrites())
        return;
    auto w = OpenWidget();
    auto* edit = EditorOf<QPropertyLineEdit>(*w, "TestExposure");
    ASSERT_TRUE(edit);
    // The tool tip gives the computed maximum with six decimals.
    EXPECT_EQ(edit->toolTip(), QString("Range: 0.000000 to %1").arg(kExposureMax, 0, 'f', 6));
    auto exposure = [&] {
        // The double spans two registers: the first word is the high half and the second the low
        // half. Both are put together and read as a double.
        const uint64_t bits = uint64_t(SimReg(kExposureReg)) << 32 | SimReg(kExposureReg + 4);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    // Above the maximum, at its six-decimal text, and just past that: each is written as the
    // maximum less 0.001.
    for (const char* typed : {"40000", "33333.334", "33333.3335"}) {
        SCOPED_TRACE(typed);
        TypeAccepted(*w, EditorOf<QPropertyLineEdit>(*w, "TestExposure"), typed);
        EXPECT_DOUBLE_EQ(exposure(), kExposureMax - 0.001);
        // Another value between, so that the next one typed is a change.
        ASSERT_TRUE(m_camera->SetFloatNodePropertyValue("TestExposure", 100.0));
        // The refresh shows 100 in the editor again, so the next typed value is a change.
        w->RefreshFeatures();
        ASSERT_TRUE(WaitReads(*w));
    }

    // A value the camera refuses is named in full, not in six digits.
    lm::gigesim::Faults refuse;
    // The simulator answers every memory write with a write-protect status until the faults are
    // cleared after the read.
    refuse.failStatus = lm::gigesim::kStatusWriteProtect;
    refuse.failCommand = lm::gigesim::kWriteMemCmd;
    m_sims[0]->setFaults(refuse);
    DialogWatcher watcher;
    TypeAndEnter(EditorOf<QPropertyLineEdit>(*w, "TestExposure"), "12345.6789");
    ASSERT_TRUE(WaitReads(*w));
    m_sims[0]->setFaults({});
    ASSERT_EQ(watcher.messages.size(), 1);
    // The message gives the typed value with all its digits.
    EXPECT_TRUE(watcher.messages[0].texts.contains("Node 'TestExposure':failed to save value '12345.6789'."))
        << watcher.messages[0].texts.toStdString();
    // The refused write leaves the 100 written before.
    EXPECT_DOUBLE_EQ(exposure(), 100.0);
}

// The text shown is the text written, in UTF-8 both ways, whatever the locale's encoding.
TEST_F(WritesOnSim, NonAsciiUserNameIsWrittenAsShownUnderALatin1Locale)
{
    if (!StartWrites())
        return;
    QTextCodec* latin1 = QTextCodec::codecForName("ISO-8859-1");
    ASSERT_TRUE(latin1);
    QTextCodec* before = QTextCodec::codecForLocale();
    // Sets the locale codec to Latin-1. The Restore object puts the previous codec back when the
    // test returns, early returns from failed assertions included.
    QTextCodec::setCodecForLocale(latin1);
    struct Restore {
        QTextCodec* codec;
        ~Restore() { QTextCodec::setCodecForLocale(codec); }
    } restore{before};
    auto w = OpenWidget();
    // A name containing a non-ASCII letter.
    const QString name = QString::fromUtf8("K\xc3\xa4mera-1");
    TypeAccepted(*w, EditorOf<QPropertyLineEdit>(*w, "DeviceUserID"), name);
    QByteArray bytes;
    // Reads the user name's 16 bytes, four per register with the high byte first, cuts them at the
    // first zero, and compares them as hex with the name's UTF-8 bytes.
    for (uint32_t a = lm::gigesim::kRegUserName; a < lm::gigesim::kRegUserName + 16; a += 4)
        for (int shift : {24, 16, 8, 0})
            bytes.append(char(SimReg(a) >> shift));
    EXPECT_EQ(bytes.left(bytes.indexOf('\0')).toHex(' ').toStdString(), name.toUtf8().toHex(' ').toStdString());
    ASSERT_TRUE(EditorOf<QPropertyLineEdit>(*w, "DeviceUserID"));
    EXPECT_EQ(EditorOf<QPropertyLineEdit>(*w, "DeviceUserID")->text(), name);
}

// Writing what gates an entry offers the entry, or takes it away, without a refresh.
TEST_F(WritesOnSim, EnumerationEntriesFollowTheFeatureThatGatesThem)
{
    if (!StartWrites())
        return;
    auto w = OpenWidget();
    // Line1 is offered at the start, when the line mode reads Input.
    ASSERT_EQ(Entries(EditorOf<QPropertyComboBox>(*w, "TestSource")), QStringList({"Software", "Line1"}));
    const struct {
        const char* mode;
        QStringList sources;
    } steps[] = {{"Output", {"Software"}}, {"Input", {"Software", "Line1"}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mode);
        auto* mode = EditorOf<QPropertyComboBox>(*w, "TestLineMode");
        ASSERT_TRUE(mode);
        const int index = mode->findText(step.mode);
        ASSERT_GE(index, 0);
        mode->setCurrentIndex(index);
        ASSERT_TRUE(WaitReads(*w));
        // The combo index equals the register value, because the entries are Input 0 and Output 1
        // in that order.
        EXPECT_EQ(SimReg(kLineModeReg), uint32_t(index));
        EXPECT_EQ(Entries(EditorOf<QPropertyComboBox>(*w, "TestSource")), step.sources);
    }
}

// Two clicks before the tree has handled the first execute the command once.
TEST_F(WritesOnSim, CommandClickedTwiceQuicklyExecutesOnce)
{
    if (!StartWrites())
        return;
    auto w = OpenWidget();
    auto* button = EditorOf<QPushButton>(*w, "TestTrigger");
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled());
    // Empties the write log so that only this test's clicks are counted.
    m_sims[0]->takeWriteLog();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);  // the first click's handler is still queued
    ASSERT_TRUE(WaitReads(*w));
    int executed = 0;
    for (const lm::gigesim::RegisterWrite& write : m_sims[0]->takeWriteLog())
        executed += write.address == kTriggerReg;
    EXPECT_EQ(executed, 1);
    ASSERT_TRUE(EditorOf<QPushButton>(*w, "TestTrigger"));
    EXPECT_TRUE(EditorOf<QPushButton>(*w, "TestTrigger")->isEnabled()) << "usable again after the read";
}
