/*
 * Each method forwards to a CameraImpl held through impl_, which the constructor builds from the
 * moved options; only addressText does work of its own, formatting the address as dotted text.
 */
#include "gigesim/Camera.h"

#include <arpa/inet.h>

#include "CameraImpl.h"

namespace lm::gigesim {

Camera::Camera(CameraOptions options) : impl_(std::make_unique<CameraImpl>(std::move(options))) {}
Camera::~Camera() = default;

bool Camera::start(std::string* error) { return impl_->start(error); }
void Camera::stop() { impl_->stop(); }
const CameraOptions& Camera::options() const { return impl_->options(); }
uint32_t Camera::address() const { return impl_->address(); }
std::string Camera::addressText() const {
  in_addr a{htonl(impl_->address())};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}
uint32_t Camera::readRegister(uint32_t address) const { return impl_->readRegister(address); }
void Camera::writeRegister(uint32_t address, uint32_t value) { impl_->writeRegister(address, value); }
std::vector<RegisterWrite> Camera::takeWriteLog() { return impl_->takeWriteLog(); }
void Camera::setSilent(bool silent) { impl_->setSilent(silent); }
void Camera::setFaults(const Faults& faults) { impl_->setFaults(faults); }
void Camera::failHeartbeats(uint32_t count, uint16_t status) { impl_->failHeartbeats(count, status); }
void Camera::sendEvent(uint16_t eventId, uint64_t blockId) { impl_->sendEvent(eventId, blockId); }
CameraStats Camera::stats() const { return impl_->stats(); }
UpgradeState Camera::upgrade() const { return impl_->upgrade(); }
bool Camera::streaming() const { return impl_->streaming(); }

}  // namespace lm::gigesim
