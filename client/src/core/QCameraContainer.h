// The process-wide registry of cameras, in order of addition, each under its camera id.
// The registry holds one reference per listed entry.
//
// The three lookups hand the camera out WITH a reference taken for the caller under the registry
// mutex, so a concurrent delete cannot free it first. The caller gives it back with
// QCamera::ReleaseRef when done and does not call AddRef itself:
//     QCamera* pCamera = QCameraContainer::Instance()->GetCamera(lId);
//     if (pCamera) { ...; pCamera->ReleaseRef(); }
//
// The GUI thread makes and releases the registry (Instance, ReleaseInstance). Every other thread
// reaches it through Hold, which keeps it alive while the thread uses it and never makes one, so
// none is made after the release that nothing would free.
#ifndef QCAMERACONTAINER_H
#define QCAMERACONTAINER_H

#include <QMutex>
#include <QVector>

#include <atomic>
#include <memory>

class QCamera;

class QCameraContainer {
public:
    // The GUI thread's access: makes the registry when there is none.
    static QCameraContainer* Instance();
    // Drops every listed camera's registry reference now; the registry itself goes when its
    // last holder lets it go.
    static void ReleaseInstance();
    // Any thread's access: the registry, held for as long as the pointer is kept; null when
    // there is none.
    static std::shared_ptr<QCameraContainer> Hold();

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
    // Empties the list, dropping the registry's references.
    void DropAll();

    QVector<QCamera*> m_vecCameras;
    QMutex m_mutex;
    std::atomic<long> m_lCurrentCameraID;
};

#endif
