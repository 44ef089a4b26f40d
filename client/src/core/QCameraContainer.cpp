#include "QCameraContainer.h"

#include <QMutexLocker>

#include <cstring>
#include <mutex>

#include "QCamera.h"
#include "QFunction.h"

namespace {
// Guards the making and releasing of the registry: worker threads ask for it too.
std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}
// The singleton, under InstanceMutex. Never destroyed: a registry the program did not release
// is left to the process's end, when a camera thread may still hold it.
std::shared_ptr<QCameraContainer>& Singleton() {
    static auto* pContainer = new std::shared_ptr<QCameraContainer>();
    return *pContainer;
}
}  // namespace

QCameraContainer::QCameraContainer() : m_lCurrentCameraID(-1) {}

QCameraContainer::~QCameraContainer() { DropAll(); }

void QCameraContainer::DropAll() {
    QVector<QCamera*> cameras;
    {
        QMutexLocker lock(&m_mutex);
        cameras.swap(m_vecCameras);
    }
    for (QCamera* pCamera : cameras) pCamera->ReleaseRef();
}

QCameraContainer* QCameraContainer::Instance() {
    std::lock_guard<std::mutex> lock(InstanceMutex());
    std::shared_ptr<QCameraContainer>& pContainer = Singleton();
    if (!pContainer) {
        try {
            pContainer.reset(new QCameraContainer());
        } catch (...) {
            pContainer.reset();
        }
    }
    // The caller is the thread that releases it: the pointer stays good until then.
    return pContainer.get();
}

std::shared_ptr<QCameraContainer> QCameraContainer::Hold() {
    std::lock_guard<std::mutex> lock(InstanceMutex());
    return Singleton();
}

void QCameraContainer::ReleaseInstance() {
    std::shared_ptr<QCameraContainer> pContainer;
    {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        std::swap(pContainer, Singleton());
    }
    // Outside the lock: the last references join camera threads, which may ask for the registry.
    // A thread still holding the registry finds it empty; it is freed when that thread lets go.
    if (pContainer) pContainer->DropAll();
}

// The caller's reference is taken under the registry mutex, so no delete can come between.
QCamera* QCameraContainer::GetCamera(long lCameraID) {
    if (lCameraID < 0) return nullptr;
    QMutexLocker lock(&m_mutex);
    for (QCamera* pCamera : m_vecCameras) {
        if (pCamera->GetCameraID() == lCameraID) {
            pCamera->AddRef();
            return pCamera;
        }
    }
    return nullptr;
}

QCamera* QCameraContainer::GetCameraByIndex(int nIndex) {
    if (nIndex < 0) return nullptr;
    QMutexLocker lock(&m_mutex);
    if (nIndex >= m_vecCameras.size()) return nullptr;
    QCamera* pCamera = m_vecCameras.at(nIndex);
    pCamera->AddRef();
    return pCamera;
}

QCamera* QCameraContainer::GetCameraByIP(unsigned int nIP) {
    if (nIP == 0) return nullptr;
    QMutexLocker lock(&m_mutex);
    for (QCamera* pCamera : m_vecCameras) {
        if (pCamera->GetIP() == nIP) {
            pCamera->AddRef();
            return pCamera;
        }
    }
    return nullptr;
}

int QCameraContainer::GetTotalCameraNum() {
    QMutexLocker lock(&m_mutex);
    return m_vecCameras.size();
}

void QCameraContainer::SetCurrentCameraID(long lCameraID) { m_lCurrentCameraID = lCameraID; }

long QCameraContainer::GetCurrentCameraID() { return m_lCurrentCameraID; }

int QCameraContainer::AddCamera(QCamera* pCamera) {
    if (!pCamera) return 0;
    QMutexLocker lock(&m_mutex);
    pCamera->AddRef();
    m_vecCameras.append(pCamera);
    return 1;
}

void QCameraContainer::DelCameraByID(long lCameraID) {
    if (lCameraID < 0) return;
    QCamera* pRemoved = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_vecCameras.size(); ++i) {
            if (m_vecCameras.at(i)->GetCameraID() == lCameraID) {
                pRemoved = m_vecCameras.takeAt(i);
                break;
            }
        }
    }
    // Dropped outside the mutex: a last release closes the camera, which may take a while.
    if (pRemoved) pRemoved->ReleaseRef();
}

void QCameraContainer::DelCamera(QCamera* pCamera) {
    if (!pCamera) return;
    DelCameraByID(pCamera->GetCameraID());
}

void QCameraContainer::DelCameraByIndex(unsigned int nIndex) {
    QCamera* pRemoved = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (nIndex >= static_cast<unsigned int>(m_vecCameras.size())) return;
        pRemoved = m_vecCameras.takeAt(static_cast<int>(nIndex));
    }
    pRemoved->ReleaseRef();
}

long QCameraContainer::AddRemoteCamera(unsigned int nIP, unsigned int nNetExport) {
    _LM_CC_DEVICE_INFO_ info;
    std::memset(&info, 0, sizeof info);
    info.nTLayerType = 1;
    info.SpecialInfo.stGigEInfo.nCurrentIp = nIP;
    info.SpecialInfo.stGigEInfo.nNetExport = nNetExport;
    const long id = QFunction::GetCameraIDIndex();
    QCamera* camera = QCamera::NewInstance();
    if (!camera) return 0;
    camera->AddRef();
    camera->SetCameraID(id);
    camera->SetLMCCDevInfo(info);
    camera->SetRemoteCamera(true);
    if (camera->GenerateLMCDevInfoByConnectDev() != 0) {
        camera->ReleaseRef();
        return -1;
    }
    AddCamera(camera);
    camera->ReleaseRef();
    return id;
}
