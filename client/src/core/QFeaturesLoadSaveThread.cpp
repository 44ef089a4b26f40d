/*
 * Exports and imports camera feature values as an XML file of <Feature> blocks, each holding a
 * Name, Type and Value, on a worker thread. SetFeaturesSaveInfo or SetFeaturesLoadInfo stores the
 * path and sets m_nOperateType, which run uses to pick SaveFeatures or LoadFeatures and the signal
 * that reports the outcome. A save reads each listed feature from the camera and writes the
 * document in one go. A load checks the recorded model, then writes the blocks in four passes, and
 * writable features that still fail are collected for GetFailedFeatures.
 */
#include "QFeaturesLoadSaveThread.h"

#include <QByteArray>
#include <QDataStream>
#include <QDomDocument>
#include <QFile>
#include <QMutexLocker>
#include <QTextCodec>

#include <cstring>

#include "QCamera.h"
#include "QCameraRef.h"
#include "QFunction.h"

namespace {

// Every line written ends with CR LF.
const char kLineEnd[] = "\r\n";

// A fixed character field of the device record, up to its NUL, as Latin-1.
QString FieldText(const unsigned char* field, size_t size)
{
    const char* text = reinterpret_cast<const char*>(field);
    // strnlen stops at the field's end, so a field without a NUL still ends in bounds.
    return QString::fromLatin1(text, int(strnlen(text, size)));
}

QString ModelName(const _LM_CC_DEVICE_INFO_& info)
{
    // Type 1 reads the GigE member of the device union and 4 the USB3 member; any other type gives
    // an empty name.
    if (info.nTLayerType == 1)
        return FieldText(info.SpecialInfo.stGigEInfo.chModelName, sizeof info.SpecialInfo.stGigEInfo.chModelName);
    if (info.nTLayerType == 4)
        return FieldText(info.SpecialInfo.stUsb3Info.chModelName, sizeof info.SpecialInfo.stUsb3Info.chModelName);
    return QString();
}

// Whether a feature file of this camera carries the model name (GigE and USB3 cameras do), and the name.
bool RecordedModelName(QCamera* pCamera, QString& strModel)
{
    const int nType = int(pCamera->GetCameraType());
    // For other types a save writes no model line and a load skips the model check.
    if (nType != 1 && nType != 4)
        return false;
    _LM_CC_DEVICE_INFO_ info;
    // Zeroed so fields the call leaves unset read as empty.
    std::memset(&info, 0, sizeof info);
    pCamera->GetLMCCDevInfo(info);
    strModel = ModelName(info);
    return true;
}

// The file says GB2312, so its bytes are GB2312; ASCII is the same either way.
QByteArray EncodeDocument(const QString& text)
{
    // Without a GB2312 codec the text goes out as Latin-1, where toLatin1 turns other characters
    // into '?'.
    if (QTextCodec* codec = QTextCodec::codecForName("GB2312")) return codec->fromUnicode(text);
    return text.toLatin1();
}

bool IsXmlChar(uint c)
{
    // The character ranges XML 1.0 allows; other controls, surrogates and U+FFFE or U+FFFF fail.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

QFeaturesLoadSaveThread::QFeaturesLoadSaveThread()
    : QThread(nullptr), m_lCameraID(-1), m_bStop(false), m_nOperateType(0), m_nLoadPass(0)
{
}

QFeaturesLoadSaveThread::~QFeaturesLoadSaveThread()
{
    // run has no event loop, so quit ends nothing and wait blocks until a running load or save
    // returns.
    quit();
    wait();
}

void QFeaturesLoadSaveThread::SetCameraID(long lCameraID) { m_lCameraID = lCameraID; }

void QFeaturesLoadSaveThread::SetFeaturesSaveInfo(QMap<QString, QDomElement>& mapFeatures, QString strFileUrl)
{
    // The map is copied under the mutex; SaveFeatures reads it later on the worker thread.
    QMutexLocker lock(&m_mutex);
    m_mapFeatures = mapFeatures;
    m_strSaveFileUrl = strFileUrl;
    m_nOperateType = 1;
    m_bStop = false;
}

void QFeaturesLoadSaveThread::SetFeaturesLoadInfo(QString strFileUrl)
{
    m_strLoadFileUrl = strFileUrl;
    m_nOperateType = 0;
    m_bStop = false;
}

void QFeaturesLoadSaveThread::SetOperateType(int nType) { m_nOperateType = nType; }

void QFeaturesLoadSaveThread::ExitThread() { m_bStop = true; }

void QFeaturesLoadSaveThread::run()
{
    // Types other than 0 and 1 end run with no signal.
    if (m_nOperateType == 0) {
        const bool bRst = LoadFeatures();
        emit SigFeaturesLoadRst(bRst);
    } else if (m_nOperateType == 1) {
        const bool bRst = SaveFeatures();
        emit SigFeaturesSaveRst(bRst, m_strSaveFileUrl);
    }
}

QString QFeaturesLoadSaveThread::EscapeXmlText(const QString& strText)
{
    QString out;
    // Working on UCS-4 judges a character beyond U+FFFF as one code point, not as two surrogate
    // halves.
    const QVector<uint> code = strText.toUcs4();
    for (uint c : code) {
        if (!IsXmlChar(c)) {
            out += QLatin1Char('?');
            continue;
        }
        switch (c) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        // Kept as references so that a parser does not fold them into spaces or "\n".
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        default: out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString QFeaturesLoadSaveThread::GenerateFeatureValueInfo(QString strName, QString strType, QString strValue)
{
    QString block;
    // Example: name Gain, type Float and value 1.000000 give five CR LF lines, from <Feature> to
    // </Feature>.
    block += QStringLiteral("<Feature>") + kLineEnd;
    block += QStringLiteral("<Name>%1</Name>").arg(EscapeXmlText(strName)) + kLineEnd;
    block += QStringLiteral("<Type>%1</Type>").arg(EscapeXmlText(strType)) + kLineEnd;
    block += QStringLiteral("<Value>%1</Value>").arg(EscapeXmlText(strValue)) + kLineEnd;
    block += QStringLiteral("</Feature>") + kLineEnd;
    return block;
}

bool QFeaturesLoadSaveThread::SaveFeatures()
{
    // With no camera for the id the save fails and no file is touched.
    QCameraRef held(m_lCameraID);
    QCamera* pCamera = held.get();
    if (!pCamera) return false;

    QString strText = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>") + kLineEnd;
    strText += QStringLiteral("<Features>") + kLineEnd;
    QString strModel;
    if (RecordedModelName(pCamera, strModel))
        strText += QStringLiteral("<DeviceModelName>%1</DeviceModelName>").arg(EscapeXmlText(strModel)) + kLineEnd;

    // QMap iterates in key order, so blocks appear sorted by key, not in the caller's insertion
    // order.
    for (auto it = m_mapFeatures.cbegin(); it != m_mapFeatures.cend(); ++it) {
        const QDomElement& element = it.value();
        const QString strType = element.tagName();
        const QString strName = element.attribute(QStringLiteral("Name"));
        // These two are never written, so an import leaves them as they are.
        if (strName == QLatin1String("UserSetDefault") || strName == QLatin1String("UserSetSelector")) continue;
        const QByteArray name = strName.toLatin1();
        if (strType == QLatin1String("Boolean")) {
            int nValue = 0;
            // A feature whose read fails is left out of the file without notice.
            if (pCamera->GetBooleanNodePropertyValue(name.constData(), &nValue))
                strText += GenerateFeatureValueInfo(strName, strType, QString::number(nValue));
        } else if (strType == QLatin1String("Integer")) {
            long long llValue = 0;
            if (pCamera->GetIntegerNodePropertyValue(name.constData(), &llValue))
                strText += GenerateFeatureValueInfo(strName, strType, QString::number(llValue));
        } else if (strType == QLatin1String("Enumeration") && strName == QLatin1String("BalanceRatioSelector")) {
            // The ratio of each channel goes right after its selector, so an import that
            // writes in file order sets each ratio in its own channel.
            for (int nSel = 0; nSel < 3; ++nSel) {
                // Each selector write changes the camera itself and its result is not checked.
                // Example: the file gets selector 0 and its ratio, then 1 and 2 with theirs.
                pCamera->SetEnumerationNodePropertyValue("BalanceRatioSelector", nSel);
                strText += GenerateFeatureValueInfo(strName, strType, QString::number(nSel));
                long long llRatio = 0;
                // A failed ratio read is still written, as 0.
                if (!pCamera->GetIntegerNodePropertyValue("BalanceRatio", &llRatio)) llRatio = 0;
                strText += GenerateFeatureValueInfo(QStringLiteral("BalanceRatio"), QStringLiteral("Integer"),
                                                    QString::number(llRatio));
            }
        } else if (strType == QLatin1String("Enumeration")) {
            int nValue = 0;
            // Enumerations are stored by their integer value.
            if (pCamera->GetEnumerationNodePropertyValue(name.constData(), &nValue, nullptr, 0))
                strText += GenerateFeatureValueInfo(strName, strType, QString::number(nValue));
        } else if (strType == QLatin1String("Float")) {
            float fValue = 0;
            if (pCamera->GetFloatNodePropertyValue(name.constData(), &fValue))
                strText += GenerateFeatureValueInfo(strName, strType, QString::number(double(fValue), 'f', 6));
        } else if (strType == QLatin1String("StringReg")) {
            char szValue[512];
            std::memset(szValue, 0, sizeof szValue);
            if (pCamera->GetStringRegNodePropertyValue(strName.toUtf8().constData(), szValue, sizeof szValue)) {
                // Forces a terminator even when the camera filled all 512 bytes.
                szValue[sizeof szValue - 1] = 0;
                strText += GenerateFeatureValueInfo(strName, strType, QFunction::CharsToQString(szValue, sizeof szValue));
            }
        }
    }
    strText += QStringLiteral("</Features>");
    // A file without one value would import as "completed" and change nothing: none is written.
    if (!strText.contains(QLatin1String("<Feature>"))) {
        if (QFunction* pFunction = QFunction::Instance())
            pFunction->InsertMessageLog(MESSAGE_LOG_CRITICAL, QStringLiteral("Lumo"),
                                        tr("The camera has no feature values to save."));
        return false;
    }

    QFile file(m_strSaveFileUrl);
    // WriteOnly creates the file or cuts it to zero length before anything is written.
    if (m_strSaveFileUrl.isEmpty() || !file.open(QIODevice::WriteOnly) || !QFile::exists(m_strSaveFileUrl))
        return false;
    const QByteArray bytes = EncodeDocument(strText);
    QDataStream stream(&file);
    const bool bWritten = stream.writeRawData(bytes.constData(), bytes.size()) == bytes.size();
    const bool bFlushed = file.flush();
    file.close();
    // A full disk shows only at the flush or the close.
    return bWritten && bFlushed && file.error() == QFileDevice::NoError;
}

bool QFeaturesLoadSaveThread::ReadBlock(const QDomElement& element, QString& strName, QString& strType,
                                        QString& strValue)
{
    // Later Name, Type or Value children overwrite earlier ones and other tags are ignored.
    // Example: a block with <Value></Value> returns false and is skipped.
    if (element.isNull()) return false;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString strTag = child.tagName();
        if (strTag == QLatin1String("Name"))
            strName = child.text();
        else if (strTag == QLatin1String("Type"))
            strType = child.text();
        else if (strTag == QLatin1String("Value"))
            strValue = child.text();
    }
    return !strName.isEmpty() && !strType.isEmpty() && !strValue.isEmpty();
}

void QFeaturesLoadSaveThread::NoteFailedWrite(QCamera* pCamera, const QString& strName)
{
    // Features the camera does not have, or offers read-only, are passed over as before.
    GenApi_3_0::EAccessMode mode = GenApi_3_0::NI;
    // When the access mode cannot be read, the failure is not recorded.
    if (!pCamera->GetBaseNodeAccessMode(strName.toLatin1().constData(), mode)) return;
    if (mode != GenApi_3_0::RW && mode != GenApi_3_0::WO) return;
    // A feature that fails in several passes is listed once.
    if (!m_lstFailedFeatures.contains(strName)) m_lstFailedFeatures.append(strName);
}

bool QFeaturesLoadSaveThread::LoadBoolFeature(QDomElement& element) { return LoadOneFeature(element, 0); }

bool QFeaturesLoadSaveThread::LoadEnumeFeature(QDomElement& element) { return LoadOneFeature(element, 1); }

bool QFeaturesLoadSaveThread::LoadInterFloatStringFeature(QDomElement& element) { return LoadOneFeature(element, 2); }

bool QFeaturesLoadSaveThread::LoadOneFeature(QDomElement& element, int nKind)
{
    QString strName, strType, strValue;
    // Elements missing a name, type or value change nothing and count as no failure.
    if (!ReadBlock(element, strName, strType, strValue)) return false;
    QCameraRef held(m_lCameraID);
    QCamera* pCamera = held.get();
    if (!pCamera) return false;
    const QByteArray name = strName.toLatin1();
    bool bRst = false;
    // Each pass writes only blocks of its own kind; toInt, toLongLong and toFloat turn text that
    // is no number into 0, which is then written.
    if (nKind == 0 && strType == QLatin1String("Boolean"))
        bRst = pCamera->SetBooleanNodePropertyValue(name.constData(), strValue.toInt());
    else if (nKind == 1 && strType == QLatin1String("Enumeration"))
        bRst = pCamera->SetEnumerationNodePropertyValue(name.constData(), strValue.toInt());
    else if (nKind == 2 && strType == QLatin1String("Integer"))
        bRst = pCamera->SetIntegerNodePropertyValue(name.constData(), strValue.toLongLong());
    else if (nKind == 2 && strType == QLatin1String("Float"))
        bRst = pCamera->SetFloatNodePropertyValue(name.constData(), strValue.toFloat());
    else if (nKind == 2 && strType == QLatin1String("StringReg"))
        bRst = pCamera->SetStringRegNodePropertyValue(name.constData(), strValue.toUtf8().constData());
    else
        return false;
    // Integers, floats and strings are written in three passes, and earlier passes may fail
    // while their limits still depend on later features: only the last pass tells.
    if (!bRst && (nKind != 2 || m_nLoadPass == 4)) NoteFailedWrite(pCamera, strName);
    return bRst;
}

bool QFeaturesLoadSaveThread::LoadFeatures()
{
    // Cleared first, so the list reports only this import.
    m_lstFailedFeatures.clear();
    if (m_strLoadFileUrl.isEmpty() || !QFile::exists(m_strLoadFileUrl)) return false;
    QFile file(m_strLoadFileUrl);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QDomDocument doc;
    // On a parse error the QFile destructor closes the file.
    if (!doc.setContent(&file)) return false;
    file.close();
    // The root's first child is taken as the model line; feature blocks are read from its
    // following siblings only.
    const QDomElement model = doc.documentElement().firstChildElement();
    if (model.isNull()) return false;
    {
        QCameraRef held(m_lCameraID);
        QCamera* pCamera = held.get();
        if (!pCamera) return false;
        QString strModel;
        // Only the element's text is compared, and a mismatch refuses the import before any write.
        if (RecordedModelName(pCamera, strModel) && model.text() != strModel) return false;
    }

    // Pass 1 writes booleans; pass 2 writes enumerations and, block by block in file order,
    // integers, floats and strings; passes 3 and 4 repeat the latter. Example: an integer listed
    // before the enumeration that sets its limit fails in pass 2 and succeeds in pass 3.
    for (m_nLoadPass = 1; m_nLoadPass <= 4; ++m_nLoadPass) {
        for (QDomElement block = model.nextSiblingElement(); !block.isNull(); block = block.nextSiblingElement()) {
            switch (m_nLoadPass) {
            case 1: LoadBoolFeature(block); break;
            case 2:
                LoadEnumeFeature(block);
                LoadInterFloatStringFeature(block);
                break;
            default: LoadInterFloatStringFeature(block); break;
            }
        }
    }
    // Back to 0 so the pass check in LoadOneFeature holds only during an import.
    m_nLoadPass = 0;
    // True only when no writable feature failed; absent or read-only ones do not count.
    return m_lstFailedFeatures.isEmpty();
}
