// Applies the user's edits to one GigE camera on its own thread: force IP with address, mask and
// gateway, then through the camera's own node map the persistent address (static IP), the IP
// configuration type, the user name and, when the type changed, a device reset.
#pragma once

#include <QThread>

#include <atomic>
#include <memory>

#include "LmDeviceApi.h"
#include "QDevice.h"

namespace GenApi_3_0 {
class CNodeMapRef;
}

class QDeviceManager;

class QSaveThread : public QThread {
    Q_OBJECT
public:
    static constexpr unsigned int kXmlBufferSize = 0x300000;

    explicit QSaveThread(QObject* parent = nullptr);
    ~QSaveThread() override;

    // The device as listed and the edited copy; ignored when any of them is null. Only while no
    // save runs.
    void SetThreadInfo(QDeviceManager* pManager, QDevice* pCurDevice, QDevice* pModifiedDevice);
    void ExitThread();

    // Dotted text to a 32-bit value (most significant part first), strictly as QIpAddressText.
    static bool QStringToDword(const QString& text, unsigned long& value);

signals:
    void SigShowMsg(QString strTitle, QString strContent);
    void SigRefresh();
    void SigEndThread();

protected:
    void run() override;

private:
    bool CheckInput();
    bool CreateDevice();
    void ReleaseThread();
    bool CheckIpChanged() const;
    bool CheckIPTypeChanged() const;
    bool CheckUserIdChanged() const;
    bool CheckPersistentIpWanted() const;
    bool NeedsNodeMap() const;
    bool CheckIpUsed();
    // How the force IP went: sent and acknowledged, refused or failed (the camera as it was), or
    // sent without an acknowledge (the camera may have taken the address).
    enum ForceIpOutcome { ForceIpDone, ForceIpFailed, ForceIpUnanswered };
    ForceIpOutcome SetIPAddr();
    bool LoadXMLFile();
    bool SetBooleanNodePropertyValue(const char* name, int value);
    bool SetIntegerNodePropertyValue(const char* name, qint64 value);
    bool SetStaticIPEnabled(bool enable);
    bool SetDHCPEnabled(bool enable);
    bool SetPersistentIP();
    bool SetDeviceIPType();
    bool SetUserID();
    bool RestartDevice();
    void ShowAfterForceIpFailure();
    void SetLastError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    template <class Write>
    int TryWrite(const char* prefix, const char* codeText, Write&& write);

    std::atomic<bool> m_bRunning{false};
    QDevice m_CurDevice;
    QDevice m_ModifiedDevice;
    QDeviceManager* m_pDevManager = nullptr;
    // The save works on its own copy of the listed record: a refresh may replace the library's.
    _LM_CC_DEVICE_INFO_ m_stDevInfo{};
    bool m_bHaveDevInfo = false;
    void* m_hDevice = nullptr;
    GenApi_3_0::CNodeMapRef* m_pNodeMap = nullptr;
    char m_szLastError[512] = {};
    std::unique_ptr<unsigned char[]> m_pXmlBuffer;
};
