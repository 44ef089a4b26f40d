#pragma once
// Simulated GigE cameras that fill their name fields (a 32-byte model name, the widest 16-byte
// user name there is on the first, 16-byte serials "TEXTFIT<k>-K123456"), each behind a host
// interface of its own in a namespace bed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gigesim/Camera.h"
#include "netns/NetnsBed.h"

namespace textfit {

class TextFitCameras {
public:
    // adjust: changes camera k's options before it starts; false leaves that camera out.
    using Adjust = std::function<bool(unsigned k, lm::gigesim::CameraOptions& options)>;
    TextFitCameras(unsigned count, const Adjust& adjust);

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Host() const { return bed_->host(); }
    int Count() const { return int(sims_.size()); }
    lm::gigesim::Camera& Sim(int k) { return *sims_[size_t(k)]; }

    static std::string Serial(unsigned k) { return "TEXTFIT" + std::to_string(k) + "-K123456"; }

private:
    std::unique_ptr<lm::netns::NetnsBed> bed_;
    // Declared after the bed: the cameras stop before their namespaces go.
    std::vector<std::unique_ptr<lm::gigesim::Camera>> sims_;
    std::string error_;
};

}  // namespace textfit
