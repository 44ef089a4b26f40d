/*
 * Keeps one settings object for the process. Instance creates it and fills it from LocalConfig.ini
 * and LangConfig.ini, and publishes it only when both loads succeed. ReleaseInstance deletes it,
 * and its destructor then writes both files back. Missing files or keys leave the constructor's
 * values in place. The three string settings are read and written under m_mutexStrings, in the
 * loader and the saver as well as in their accessors, while the numeric settings are plain member
 * accesses.
 */
#include "QLocalCfg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSettings>

QLocalCfg* QLocalCfg::ms_pLocalCfg = nullptr;

// These are the values a first start runs with. m_bLoaded starts false, so the object writes
// nothing until Instance has marked it loaded.
QLocalCfg::QLocalCfg()
    : m_bFirstStart(true),
      m_nLanguage(0),
      m_nRenderEngine(0),
      m_strRemoteCamIP("0.0.0.0"),
      m_nUserLevel(0),
      m_bAutoScanNewDev(false),
      m_nSaveMode(0),
      m_nRecdingVideoFormat(0),
      m_nVideoQualityType(0),
      m_nVideoQuality(40),
      m_bEnableFixedPlaybackSpeed(false),
      m_fFixedPlaybackSpeed(25.0f),
      m_nImgSaveFormat(1),
      m_nImgQualityType(0),
      m_nImgQuality(40),
      m_nImgSaveMode(0),
      m_nImgSaveSpanFrames(1),
      m_bImgSaveFixedFrames(false),
      m_nImgSaveFixedFramesNum(1000),
      m_nImgSaveSpanTime(1),
      m_nImgSaveSpanTimeUnit(1),
      m_bImgSaveFixedTime(false),
      m_nImgSaveFixedTimeNum(5),
      m_nImgSaveFixedTimeUnit(2),
      m_strImgSavePreFileName("Image_"),
      m_nImgSaveFileNameIndexType(0),
      m_bAutoCheckNetwork(true),
      m_bAutoCheckThrowFrame(true),
      m_nSDKBufferSize(6),
      m_nImgSaveBufferSize(3),
      m_nViewShowFlage(7),
      m_nStatusShowFlage(79),
      m_bLoaded(false) {}

QLocalCfg::~QLocalCfg() {
    // A half-loaded object, as Instance deletes after a failed load, leaves both files as they
    // were. A loaded one writes its current values when ReleaseInstance deletes it.
    if (!m_bLoaded) return;
    SaveDataToIniFile();
    SaveLangDataToIniFile();
}

QLocalCfg* QLocalCfg::Instance() {
    // Later calls return the published object without loading again.
    if (ms_pLocalCfg) return ms_pLocalCfg;
    QLocalCfg* pCfg = nullptr;
    try {
        pCfg = new QLocalCfg();
    } catch (...) {
        return nullptr;
    }
    if (!pCfg->LoadDataFromIniFile() || !pCfg->LoadLangDataFromInitFile()) {
        // Discard a half-loaded object without writing either file.
        delete pCfg;
        return nullptr;
    }
    // Marked loaded before it is published, so any object other callers can reach saves its values
    // when it is deleted.
    pCfg->m_bLoaded = true;
    ms_pLocalCfg = pCfg;
    return ms_pLocalCfg;
}

void QLocalCfg::ReleaseInstance() {
    // The destructor saves both files first, and the next Instance call builds and loads a new
    // object from them.
    delete ms_pLocalCfg;
    ms_pLocalCfg = nullptr;
}

// Both files sit beside the executable, not in a per-user location.
QString QLocalCfg::LocalConfigPath() { return QCoreApplication::applicationDirPath() + "/LocalConfig.ini"; }

QString QLocalCfg::LangConfigPath() { return QCoreApplication::applicationDirPath() + "/LangConfig.ini"; }

bool QLocalCfg::LoadDataFromIniFile() {
    try {
        const QString path = LocalConfigPath();
        // Without the file, every member keeps its constructor value. The keys here must match
        // SaveDataToIniFile's spelling exactly, or a saved value is never read back.
        if (QFile::exists(path)) {
            QSettings ini(path, QSettings::IniFormat);
            // This locker ends with the if block, before the one below takes the same mutex again.
            // Holding both in one scope would block on the non-recursive QMutex.
            QMutexLocker lock(&m_mutexStrings);
            m_strRemoteCamIP = ini.value("AddCamera/IP", "0.0.0.0").toString();
            m_nUserLevel = ini.value("General/UserLevel", 0).toInt();
            m_bAutoScanNewDev = ini.value("General/AutoScanNewDev", false).toBool();
            m_nSaveMode = ini.value("Recording/SaveMode", 0).toInt();
            m_strOutputFolder = ini.value("Recording/OutputFolder", QString()).toString();
            m_nRecdingVideoFormat = ini.value("Recording/RecdingVedioFormat", 0).toInt();
            m_nVideoQualityType = ini.value("Recording/VideoQualityType", 0).toInt();
            m_nVideoQuality = ini.value("Recording/VideoQuality", 40).toInt();
            m_bEnableFixedPlaybackSpeed = ini.value("Recording/EnableSetFixedPlaybackSpeed", false).toBool();
            m_fFixedPlaybackSpeed = ini.value("Recording/FixedPlaybackSpeed", 25.0f).toFloat();
            m_nImgSaveFormat = ini.value("Recording/ImgFormat", 1).toInt();
            m_nImgQualityType = ini.value("Recording/ImgQualityType", 0).toInt();
            m_nImgQuality = ini.value("Recording/ImgQuality", 40).toInt();
            m_nImgSaveMode = ini.value("Recording/ImgSaveMode", 0).toInt();
            m_nImgSaveSpanFrames = ini.value("Recording/ImgSaveSpanFrames", 1).toInt();
            m_bImgSaveFixedFrames = ini.value("Recording/ImgSaveFixedFrames", false).toBool();
            m_nImgSaveFixedFramesNum = ini.value("Recording/ImgSaveFixedFramesNum", 1000).toInt();
            m_nImgSaveSpanTime = ini.value("Recording/ImgSaveSpanTime", 1).toInt();
            m_nImgSaveSpanTimeUnit = ini.value("Recording/ImgSaveSpanTimeUnit", 1).toInt();
            m_bImgSaveFixedTime = ini.value("Recording/ImgSaveFixedTime", false).toBool();
            m_nImgSaveFixedTimeNum = ini.value("Recording/ImgSaveFixedTimeNum", 5).toInt();
            m_nImgSaveFixedTimeUnit = ini.value("Recording/ImgSaveFixedTimeUnit", 2).toInt();
            m_strImgSavePreFileName = ini.value("Recording/ImgSavePreFileName", QString()).toString();
            m_nImgSaveFileNameIndexType = ini.value("Recording/ImgSaveFileNameIndex", 0).toInt();
            m_bAutoCheckNetwork = ini.value("NetWorkCfg/AutoCheckNetwork", true).toBool();
            m_bAutoCheckThrowFrame = ini.value("NetWorkCfg/AutoLostPacketConfig", true).toBool();
            m_nSDKBufferSize = ini.value("Buffers/SDKBufferSize", 6).toInt();
            m_nImgSaveBufferSize = ini.value("Buffers/ImgSaveBufferSize", 3).toInt();
            m_nViewShowFlage = ini.value("View/ViewShowFlage", 7).toInt();
            m_nStatusShowFlage = ini.value("View/StatusShowFlage", 79).toInt();
            m_bFirstStart = ini.value("Common/FirstStartClient", true).toBool();
            m_nRenderEngine = ini.value("Common/RenderEngine", 0).toInt();
        }
        QMutexLocker lock(&m_mutexStrings);
        // An empty folder, from a missing file or key, becomes the Data folder beside the
        // executable, which is created here so recording has a default place to write.
        if (m_strOutputFolder.isEmpty()) {
            m_strOutputFolder = QCoreApplication::applicationDirPath() + "/Data";
            QDir().mkpath(m_strOutputFolder);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool QLocalCfg::LoadLangDataFromInitFile() {
    try {
        const QString path = LangConfigPath();
        if (QFile::exists(path)) {
            QSettings ini(path, QSettings::IniFormat);
            // Only the language lives in this file, and it is read and written apart from the
            // other settings.
            m_nLanguage = ini.value("Common/Language", 0).toInt();
        }
        return true;
    } catch (...) {
        return false;
    }
}

void QLocalCfg::SaveDataToIniFile() {
    // QSettings writes the file when it goes out of scope at the end of this method.
    QSettings ini(LocalConfigPath(), QSettings::IniFormat);
    // The lock covers the three strings while they are written; the numeric members are read
    // without it.
    QMutexLocker lock(&m_mutexStrings);
    ini.setValue("AddCamera/IP", m_strRemoteCamIP);
    // Each cast reads the volatile member into a plain value of the type the loader asks back for.
    ini.setValue("General/UserLevel", static_cast<int>(m_nUserLevel));
    ini.setValue("General/AutoScanNewDev", static_cast<bool>(m_bAutoScanNewDev));
    ini.setValue("Recording/SaveMode", static_cast<int>(m_nSaveMode));
    ini.setValue("Recording/OutputFolder", m_strOutputFolder);
    ini.setValue("Recording/RecdingVedioFormat", static_cast<int>(m_nRecdingVideoFormat));
    ini.setValue("Recording/VideoQualityType", static_cast<int>(m_nVideoQualityType));
    ini.setValue("Recording/VideoQuality", static_cast<int>(m_nVideoQuality));
    ini.setValue("Recording/EnableSetFixedPlaybackSpeed", static_cast<bool>(m_bEnableFixedPlaybackSpeed));
    ini.setValue("Recording/FixedPlaybackSpeed", static_cast<float>(m_fFixedPlaybackSpeed));
    ini.setValue("Recording/ImgFormat", static_cast<int>(m_nImgSaveFormat));
    ini.setValue("Recording/ImgQualityType", static_cast<int>(m_nImgQualityType));
    ini.setValue("Recording/ImgQuality", static_cast<int>(m_nImgQuality));
    ini.setValue("Recording/ImgSaveMode", static_cast<int>(m_nImgSaveMode));
    ini.setValue("Recording/ImgSaveSpanFrames", static_cast<int>(m_nImgSaveSpanFrames));
    ini.setValue("Recording/ImgSaveFixedFrames", static_cast<bool>(m_bImgSaveFixedFrames));
    ini.setValue("Recording/ImgSaveFixedFramesNum", static_cast<int>(m_nImgSaveFixedFramesNum));
    ini.setValue("Recording/ImgSaveSpanTime", static_cast<int>(m_nImgSaveSpanTime));
    ini.setValue("Recording/ImgSaveSpanTimeUnit", static_cast<int>(m_nImgSaveSpanTimeUnit));
    ini.setValue("Recording/ImgSaveFixedTime", static_cast<bool>(m_bImgSaveFixedTime));
    ini.setValue("Recording/ImgSaveFixedTimeNum", static_cast<int>(m_nImgSaveFixedTimeNum));
    ini.setValue("Recording/ImgSaveFixedTimeUnit", static_cast<int>(m_nImgSaveFixedTimeUnit));
    ini.setValue("Recording/ImgSavePreFileName", m_strImgSavePreFileName);
    ini.setValue("Recording/ImgSaveFileNameIndex", static_cast<int>(m_nImgSaveFileNameIndexType));
    ini.setValue("NetWorkCfg/AutoCheckNetwork", static_cast<bool>(m_bAutoCheckNetwork));
    ini.setValue("NetWorkCfg/AutoLostPacketConfig", static_cast<bool>(m_bAutoCheckThrowFrame));
    ini.setValue("Buffers/SDKBufferSize", static_cast<int>(m_nSDKBufferSize));
    ini.setValue("Buffers/ImgSaveBufferSize", static_cast<int>(m_nImgSaveBufferSize));
    ini.setValue("View/ViewShowFlage", static_cast<int>(m_nViewShowFlage));
    ini.setValue("View/StatusShowFlage", static_cast<int>(m_nStatusShowFlage));
    // Written as false whatever m_bFirstStart holds, so after the first save IsFirstStartClient
    // reports false on every later start.
    ini.setValue("Common/FirstStartClient", false);
    ini.setValue("Common/RenderEngine", static_cast<int>(m_nRenderEngine));
}

void QLocalCfg::SaveLangDataToIniFile() {
    QSettings ini(LangConfigPath(), QSettings::IniFormat);
    ini.setValue("Common/Language", static_cast<int>(m_nLanguage));
}

void QLocalCfg::SetLanguageVersion(int nLanguage) {
    // LangConfig.ini is written at once, so the language is on disk even if the process ends
    // without ReleaseInstance.
    m_nLanguage = nLanguage;
    SaveLangDataToIniFile();
}

QString QLocalCfg::GetRemoteCamIP() {
    QMutexLocker lock(&m_mutexStrings);
    // Returns a copy made under the lock, so the caller keeps a stable value while another thread
    // may replace the member.
    return m_strRemoteCamIP;
}

void QLocalCfg::SetRemoteCamIP(QString strIP) {
    QMutexLocker lock(&m_mutexStrings);
    m_strRemoteCamIP = strIP;
}

QString QLocalCfg::GetDataOutputFolder() {
    QMutexLocker lock(&m_mutexStrings);
    return m_strOutputFolder;
}

void QLocalCfg::SetDataOutputFolder(QString strFolder) {
    QMutexLocker lock(&m_mutexStrings);
    m_strOutputFolder = strFolder;
}

QString QLocalCfg::GetImgSavePreFileName() {
    QMutexLocker lock(&m_mutexStrings);
    return m_strImgSavePreFileName;
}

void QLocalCfg::SetImgSavePreFileName(QString strPrefix) {
    QMutexLocker lock(&m_mutexStrings);
    m_strImgSavePreFileName = strPrefix;
}
