// A registered camera object that holds a description but no device: enough for the tree's
// construction from the document; every node read through it fails.
#pragma once

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QFunction.h"

#include <QDomDocument>

#include <cstring>
#include <vector>

class FakeCamera
{
public:
    FakeCamera(const QDomDocument& doc, const char* name = "Fake Cam")
    {
        m_pCamera = QCamera::NewInstance();
        if (!m_pCamera)
            return;
        m_pCamera->AddRef();
        m_pCamera->SetCameraID(QFunction::GetCameraIDIndex());
        std::vector<char> text(name, name + std::strlen(name) + 1);
        m_pCamera->SetCameraName(text.data());
        m_pCamera->m_domDocument = doc;
        QCameraContainer::Instance()->AddCamera(m_pCamera);
    }
    ~FakeCamera()
    {
        if (!m_pCamera)
            return;
        QCameraContainer::Instance()->DelCameraByID(m_pCamera->GetCameraID());
        m_pCamera->ReleaseRef();
    }
    long id() const { return m_pCamera ? m_pCamera->GetCameraID() : -1; }

private:
    QCamera* m_pCamera = nullptr;
};
