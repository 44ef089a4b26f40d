/*
 * Builds a namespace bed with a host interface per camera, then starts one simulated camera inside
 * each camera's namespace. The first failure, of the bed or of a camera, is kept in error_ and
 * stops the build.
 */
#include "TextFitCameras.h"

namespace textfit {

TextFitCameras::TextFitCameras(unsigned count, const Adjust& adjust) {
    lm::netns::BedOptions options;
    options.cameras = count;
    bed_ = std::make_unique<lm::netns::NetnsBed>(options);
    if (!bed_->ok()) {
        error_ = bed_->error();
        return;
    }
    for (unsigned k = 0; k < count; ++k) {
        lm::gigesim::CameraOptions o;
        o.interface = bed_->cameraInterface(k);
        o.serial = Serial(k);
        o.model = "LMC-A5000-20GC-NIR-Extended-Lens";
        o.userName = k ? "Line 3 Station 7" : "WWWWWWWWWWWWWWWW";
        // A camera left out here is not in sims_, so Sim(k) and Count() follow the cameras
        // started, not the bed's positions.
        if (!adjust(k, o)) continue;
        bool ok = false;
        bed_->runIn(bed_->camera(k), [&] {
            sims_.push_back(std::make_unique<lm::gigesim::Camera>(o));
            ok = sims_.back()->start(&error_);
        });
        // start wrote its failure into error_, so Ok() is false and later cameras are never
        // started.
        if (!ok) return;
    }
}

}  // namespace textfit
