// A camera of the registry held by one reference for as long as this object lives. The
// registry's lookups hand the camera out with that reference already taken. Usable on any
// thread: the registry is held during the lookup, and none is made after its release.
#ifndef QCAMERAREF_H
#define QCAMERAREF_H

#include "QCamera.h"
#include "QCameraContainer.h"

class QCameraRef {
public:
    explicit QCameraRef(long lCameraID) {
        if (lCameraID < 0) return;
        if (std::shared_ptr<QCameraContainer> registry = QCameraContainer::Hold())
            m_pCamera = registry->GetCamera(lCameraID);
    }
    ~QCameraRef() {
        if (m_pCamera) m_pCamera->ReleaseRef();
    }
    QCameraRef(const QCameraRef&) = delete;
    QCameraRef& operator=(const QCameraRef&) = delete;

    QCamera* get() const { return m_pCamera; }
    QCamera* operator->() const { return m_pCamera; }
    explicit operator bool() const { return m_pCamera != nullptr; }

    // The camera's display name (at most 128 bytes), decoded as given.
    QString Name(bool bUtf8 = false) const {
        char name[129] = {0};
        if (!m_pCamera || !m_pCamera->GetCameraName(name, sizeof name)) return QString();
        return bUtf8 ? QString::fromUtf8(name) : QString::fromLatin1(name);
    }

private:
    QCamera* m_pCamera = nullptr;
};

#endif
