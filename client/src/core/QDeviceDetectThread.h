// One device-detection pass per start: enumerates GigE Vision and USB3 Vision devices, matches
// them against the camera registry and reports each change by signal.
#ifndef QDEVICEDETECTTHREAD_H
#define QDEVICEDETECTTHREAD_H

#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>

#include "LmDeviceApi.h"
#include "LumoClientTypes.h"

class QCamera;
class QCameraContainer;

class QDeviceDetectThread : public QThread {
    Q_OBJECT
public:
    QDeviceDetectThread();
    ~QDeviceDetectThread() override;

    void ExitThread();
    bool CheckdwIPAble(long long llIP);
    bool OpenForCamState(_LM_CC_DEVICE_INFO_* pInfo, unsigned long nIP);

    void InitHostVector();
    void FliterDevices(_LM_CC_DEVICE_INFO_LIST_& stList);
    bool IsUbootDevice(_LM_CC_DEVICE_INFO_& stInfo);
    bool IsDeviceExited(_LM_CC_DEVICE_INFO_& stFirst, _LM_CC_DEVICE_INFO_ const& stSecond);
    long AddCamera(_LM_CC_DEVICE_INFO_& stInfo);

signals:
    void SigUpdateCameraInfo(long lCameraID, bool bReachable);
    void SigUpdateCamName(QString strName, long lCamId);
    void SigDeleteCamera(long lCameraID);
    void SigNewCamera(long lCameraID, bool bCanOpen);
    void SigDetectDevFinished();
    void SigErrorMsg(int nError);

protected:
    void run() override;

private:
    // The camera at a position with its record, under a reference the caller gives back; null
    // (with SigErrorMsg 1) when the position is gone.
    QCamera* ListedCamera(QCameraContainer* pContainer, int nIndex, _LM_CC_DEVICE_INFO_& stInfo);
    // The display name of a camera added by IP address, from a fresh device record.
    static QString RemoteCameraName(const _LM_CC_DEVICE_INFO_& stInfo);

    std::atomic<bool> m_bStop;
    QVector<_HOST_IP_INFO_STRU> m_vecHostInfo;
    QVector<_LM_CC_DEVICE_INFO_> m_vecDevices;
    _LM_CC_DEVICE_INFO_LIST_ m_stDevList;
};

#endif
