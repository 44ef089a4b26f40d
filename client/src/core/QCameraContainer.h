// The process-wide registry of cameras, in order of addition, each under its camera id.
// The registry holds one reference per listed entry.
//
// The three lookups hand the camera out WITH a reference taken for the caller under the registry
// mutex, so a concurrent delete cannot free it first. The caller gives it back with
// QCamera::ReleaseRef when done and does not call AddRef itself:
//     QCamera* pCamera = QCameraContainer::Instance()->GetCamera(lId);
//     if (pCamera) { ...; pCamera->ReleaseRef(); }
#ifndef QCAMERACONTAINER_H
#define QCAMERACONTAINER_H

#include <QMutex>
#include <QVector>

#include <atomic>

class QCamera;

class QCameraContainer {
public:
    static QCameraContainer* Instance();
    static void ReleaseInstance();

    QCamera* GetCamera(long lCameraID);
    QCamera* GetCameraByIndex(int nIndex);
    QCamera* GetCameraByIP(unsigned int nIP);
    int GetTotalCameraNum();
    void SetCurrentCameraID(long lCameraID);
    long GetCurrentCameraID();
    int AddCamera(QCamera* pCamera);
    // A GigE camera reached by unicast at nIP through the host interface nNetExport: its id, -1 when
    // it does not answer, 0 when nothing could be made.
    long AddRemoteCamera(unsigned int nIP, unsigned int nNetExport);
    void DelCameraByID(long lCameraID);
    void DelCamera(QCamera* pCamera);
    void DelCameraByIndex(unsigned int nIndex);

    virtual ~QCameraContainer();

protected:
    QCameraContainer();

private:
    QVector<QCamera*> m_vecCameras;
    QMutex m_mutex;
    std::atomic<long> m_lCurrentCameraID;

    static QCameraContainer* ms_pCamContainer;
};

#endif
