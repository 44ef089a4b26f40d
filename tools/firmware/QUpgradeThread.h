// Upgrades one camera from a package file on a worker thread: opens it (also a USB3 camera in
// boot-loader mode), reads its device type, cuts a one-model package for it, hands the file to
// the library and follows the progress to 100 %. Reports only by queued signals.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>

#include "LmDeviceApi.h"
#include "QDevice.h"

class QUpgradeThread : public QThread {
    Q_OBJECT
public:
    // A progress that does not rise for this long ends the run.
    static constexpr int kProgressTimeoutSeconds = 200;
    // Pause between two progress queries.
    static constexpr unsigned long kProgressPollMs = 100;

    QUpgradeThread();
    ~QUpgradeThread() override;

    // Copies the device: the run works on the camera chosen, whatever the list does meanwhile.
    void SetThreadInfo(QDevice* pDevice, QString strPath);
    // Before start only; tests shorten the stall limit.
    void SetProgressTimeout(int nSeconds) { m_nProgressTimeoutSeconds = nSeconds; }
    bool IsBusy() const { return m_bBusy; }
    void ExitThread();

    static bool IsU3VUboot(const _LM_CC_DEVICE_INFO_* pDeviceInfo);
    static int OpenDevice(const _LM_CC_DEVICE_INFO_* pDeviceInfo, void* handle);
    static int GetModelType(const _LM_CC_DEVICE_INFO_* pDeviceInfo, void* handle, int& nType);
    // Application folder + sanitised model name + version without spaces + ".dav".
    static QString RepackedFilePath(const QDevice& device);
    void ReleaseThread(void* handle);
    // The message for a package repack_ex refused; empty when the upgrade goes on (the one-model
    // package, or the file as it is).
    static QString RepackRefusal(int nRepackResult);

signals:
    void SigUpdateProgress(int nPercent);
    void SigEndUpgrade();
    void SigRefresh();
    void SigShowMsg(QString strTitle, QString strContent, QString strDetail);

protected:
    void run() override;

private:
    void ShowError(const QString& format, int nCode);

    std::atomic<bool> m_bBusy{false};
    QDevice m_device;
    bool m_bHaveDevice = false;
    QString m_strPath;
    int m_nProgressTimeoutSeconds = kProgressTimeoutSeconds;
};
