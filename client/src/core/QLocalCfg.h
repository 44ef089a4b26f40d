// The client's settings: every value in memory with its default, loaded once from
// LocalConfig.ini and LangConfig.ini in the application directory and written back on request
// and at the end. The string settings are guarded, since the camera threads read them while the
// GUI thread may replace them.
#ifndef QLOCALCFG_H
#define QLOCALCFG_H

#include <QMutex>
#include <QObject>
#include <QString>

// Derives from QObject but declares no Q_OBJECT, so it has no signals or slots of its own.
class QLocalCfg : public QObject {
public:
    // Creates and loads the single object on the first call. Returns null when allocation or
    // either load fails, and a later call then tries again.
    static QLocalCfg* Instance();
    // Deletes the object, writing both files if it was loaded, and clears the pointer so the next
    // Instance loads anew.
    static void ReleaseInstance();

    // True unless reading throws. A missing file or key keeps the current value, and an empty
    // output folder becomes the Data folder beside the executable.
    bool LoadDataFromIniFile();
    bool LoadLangDataFromInitFile();
    // Writes every setting but the language, and always writes FirstStartClient as false.
    void SaveDataToIniFile();
    void SaveLangDataToIniFile();

    // The two file paths (application directory).
    static QString LocalConfigPath();
    static QString LangConfigPath();

    QString GetRemoteCamIP();
    void SetRemoteCamIP(QString strIP);
    int GetUserLevel() { return m_nUserLevel; }
    void SetUserLevel(int n) { m_nUserLevel = n; }
    bool GetAutoScanNewDev() { return m_bAutoScanNewDev; }
    void SetAutoScanNewDev(bool b) { m_bAutoScanNewDev = b; }
    int GetSaveMode() { return m_nSaveMode; }
    void SetSaveMode(int n) { m_nSaveMode = n; }
    QString GetDataOutputFolder();
    void SetDataOutputFolder(QString strFolder);
    int GetRecdingVideoFormat() { return m_nRecdingVideoFormat; }
    void SetRecdingVideoFormat(int n) { m_nRecdingVideoFormat = n; }
    int GetVideoQualityType() { return m_nVideoQualityType; }
    void SetVideoQualityType(int n) { m_nVideoQualityType = n; }
    int GetVideoQuality() { return m_nVideoQuality; }
    void SetVideoQuality(int n) { m_nVideoQuality = n; }
    bool GetIsEnableFixedPlaybackSpeed() { return m_bEnableFixedPlaybackSpeed; }
    void SetEnableFixedPlaybackSpeeed(bool b) { m_bEnableFixedPlaybackSpeed = b; }
    // The speed is held as a float but exposed as an int: a stored 25.7 reads back as 25, and the
    // setter stores whole numbers only.
    int GetFixedPlaybackSpeed() { return static_cast<int>(m_fFixedPlaybackSpeed); }
    void SetFixedPlaybackSpeed(int n) { m_fFixedPlaybackSpeed = static_cast<float>(n); }
    int GetImgSaveFormat() { return m_nImgSaveFormat; }
    void SetImgSaveFormat(int n) { m_nImgSaveFormat = n; }
    int GetImgQualityType() { return m_nImgQualityType; }
    void SetImgQualityType(int n) { m_nImgQualityType = n; }
    int GetImgQuality() { return m_nImgQuality; }
    void SetImgQuality(int n) { m_nImgQuality = n; }
    int GetImgSaveMode() { return m_nImgSaveMode; }
    void SetImgSaveMode(int n) { m_nImgSaveMode = n; }
    int GetImgSaveSpanFrames() { return m_nImgSaveSpanFrames; }
    void SetImgSaveSpanFrames(int n) { m_nImgSaveSpanFrames = n; }
    bool GetCheckImgSaveFixedFrames() { return m_bImgSaveFixedFrames; }
    void SetCheckImgSaveFixedFrames(bool b) { m_bImgSaveFixedFrames = b; }
    int GetImgSaveFixedFramesNum() { return m_nImgSaveFixedFramesNum; }
    void SetImgSaveFixedFramesNum(int n) { m_nImgSaveFixedFramesNum = n; }
    int GetImgSaveSpanTime() { return m_nImgSaveSpanTime; }
    void SetImgSaveSpanTime(int n) { m_nImgSaveSpanTime = n; }
    int GetImgSaveSpanTimeUnit() { return m_nImgSaveSpanTimeUnit; }
    void SetImgSaveSpanTimeUnit(int n) { m_nImgSaveSpanTimeUnit = n; }
    bool GetCheckImgSaveFixedTimes() { return m_bImgSaveFixedTime; }
    void SetCheckImgSaveFixedTimes(bool b) { m_bImgSaveFixedTime = b; }
    int GetImgSaveFixedTimeNum() { return m_nImgSaveFixedTimeNum; }
    void SetImgSaveFixedTimeNum(int n) { m_nImgSaveFixedTimeNum = n; }
    int GetImgSaveFixedTimeUnit() { return m_nImgSaveFixedTimeUnit; }
    void SetImgSaveFixedTimeUnit(int n) { m_nImgSaveFixedTimeUnit = n; }
    QString GetImgSavePreFileName();
    void SetImgSavePreFileName(QString strPrefix);
    int GetImgSaveFileNameIndexType() { return m_nImgSaveFileNameIndexType; }
    void SetImgSaveFileNameIndexType(int n) { m_nImgSaveFileNameIndexType = n; }
    bool GetAutoCheckNetwork() { return m_bAutoCheckNetwork; }
    void SetAutoCheckNetwork(bool b) { m_bAutoCheckNetwork = b; }
    bool GetAutoCheckThrowFrame() { return m_bAutoCheckThrowFrame; }
    void SetAutoCheckThrowFrame(bool b) { m_bAutoCheckThrowFrame = b; }
    int GetSDKBufferSize() { return m_nSDKBufferSize; }
    void SetSDKBufferSize(int n) { m_nSDKBufferSize = n; }
    int GetImgSaveBufferSize() { return m_nImgSaveBufferSize; }
    void SetImgSaveBufferSize(int n) { m_nImgSaveBufferSize = n; }
    int GetViewShowFlage() { return m_nViewShowFlage; }
    void SetViewShowFlage(int n) { m_nViewShowFlage = n; }
    int GetStatusShowFlage() { return m_nStatusShowFlage; }
    void SetStatusShowFlage(int n) { m_nStatusShowFlage = n; }
    // Reports the value loaded from the file, which is true when the file or key is absent. There
    // is no setter; it changes only on disk, through SaveDataToIniFile.
    bool IsFirstStartClient() { return m_bFirstStart; }
    int GetRenderEngine() { return m_nRenderEngine; }
    void SetRenderEngine(int n) { m_nRenderEngine = n; }
    int GetLanguageVersion() { return m_nLanguage; }
    // Stores the language and writes LangConfig.ini at once.
    void SetLanguageVersion(int nLanguage);

    // Deleted by ReleaseInstance, and by Instance after a failed load. It saves only when
    // m_bLoaded is set.
    ~QLocalCfg() override;

private:
    QLocalCfg();

    // Set only by the loader; SaveDataToIniFile writes false instead of this value.
    bool m_bFirstStart;
    // The numeric settings are read and written without the mutex, with each access going to
    // memory; only the three strings take m_mutexStrings.
    volatile int m_nLanguage;
    volatile int m_nRenderEngine;
    QString m_strRemoteCamIP;
    volatile int m_nUserLevel;
    volatile bool m_bAutoScanNewDev;
    volatile int m_nSaveMode;
    // Never empty after a successful load, since the loader replaces an empty value with the Data
    // folder beside the executable.
    QString m_strOutputFolder;
    volatile int m_nRecdingVideoFormat;
    volatile int m_nVideoQualityType;
    volatile int m_nVideoQuality;
    volatile bool m_bEnableFixedPlaybackSpeed;
    volatile float m_fFixedPlaybackSpeed;
    volatile int m_nImgSaveFormat;
    volatile int m_nImgQualityType;
    volatile int m_nImgQuality;
    volatile int m_nImgSaveMode;
    volatile int m_nImgSaveSpanFrames;
    volatile bool m_bImgSaveFixedFrames;
    volatile int m_nImgSaveFixedFramesNum;
    volatile int m_nImgSaveSpanTime;
    volatile int m_nImgSaveSpanTimeUnit;
    volatile bool m_bImgSaveFixedTime;
    volatile int m_nImgSaveFixedTimeNum;
    volatile int m_nImgSaveFixedTimeUnit;
    QString m_strImgSavePreFileName;
    volatile int m_nImgSaveFileNameIndexType;
    volatile bool m_bAutoCheckNetwork;
    volatile bool m_bAutoCheckThrowFrame;
    volatile int m_nSDKBufferSize;
    volatile int m_nImgSaveBufferSize;
    volatile int m_nViewShowFlage;
    volatile int m_nStatusShowFlage;

    // Only a fully loaded object writes the files when it goes.
    bool m_bLoaded;
    // Guards the three string members.
    QMutex m_mutexStrings;

    // Null until Instance publishes a fully loaded object, and null again after ReleaseInstance.
    static QLocalCfg* ms_pLocalCfg;
};

#endif
