// The registry hands a camera out with a reference taken for the caller; this gives it back
// on every path.
#pragma once

#include "QCamera.h"
#include "QCameraContainer.h"

class QCameraHold
{
public:
    explicit QCameraHold(long lCameraID)
    {
        QCameraContainer* pContainer = QCameraContainer::Instance();
        m_pCamera = pContainer ? pContainer->GetCamera(lCameraID) : nullptr;
    }
    ~QCameraHold()
    {
        if (m_pCamera)
            m_pCamera->ReleaseRef();
    }
    QCameraHold(const QCameraHold&) = delete;
    QCameraHold& operator=(const QCameraHold&) = delete;

    QCamera* get() const { return m_pCamera; }
    QCamera* operator->() const { return m_pCamera; }
    explicit operator bool() const { return m_pCamera != nullptr; }

private:
    QCamera* m_pCamera = nullptr;
};
