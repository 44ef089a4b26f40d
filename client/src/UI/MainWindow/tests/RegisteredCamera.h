// One camera object in the registry that is never opened, for the windows that only need a
// camera of that id to exist (the preview, the options' bandwidth controls, the feature pages).
#ifndef SHELL_TESTS_REGISTEREDCAMERA_H
#define SHELL_TESTS_REGISTEREDCAMERA_H

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QFunction.h"

class RegisteredCamera {
public:
    RegisteredCamera() {
        id_ = QFunction::GetCameraIDIndex();
        QCamera* camera = QCamera::NewInstance();
        camera->SetCameraID(id_);
        QCameraContainer::Instance()->AddCamera(camera);
    }
    ~RegisteredCamera() {
        if (QCameraContainer* registry = QCameraContainer::Instance()) registry->DelCameraByID(id_);
    }
    RegisteredCamera(const RegisteredCamera&) = delete;
    RegisteredCamera& operator=(const RegisteredCamera&) = delete;
    long id() const { return id_; }

private:
    long id_ = -1;
};

#endif
