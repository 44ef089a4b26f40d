// A simulated GigE camera started inside one camera namespace of a test bed.
#ifndef CAMCTRL_TESTS_SIMCAMERAINBED_H
#define CAMCTRL_TESTS_SIMCAMERAINBED_H

#include <memory>
#include <string>

#include "gigesim/Camera.h"
#include "netns/NetnsBed.h"

namespace camctrltest {

// Camera k of the bed on its namespace's interface; empty, with *error, when it does not start.
inline std::unique_ptr<lm::gigesim::Camera> StartSimCamera(lm::netns::NetnsBed& bed, unsigned k,
                                                           lm::gigesim::CameraOptions options, std::string* error) {
    options.interface = bed.cameraInterface(k);
    std::unique_ptr<lm::gigesim::Camera> camera;
    bool ok = false;
    bed.runIn(bed.camera(k), [&] {
        camera = std::make_unique<lm::gigesim::Camera>(options);
        ok = camera->start(error);
    });
    if (!ok) camera.reset();
    return camera;
}

}  // namespace camctrltest

#endif
