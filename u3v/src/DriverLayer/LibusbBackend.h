// The USB stack as libusb-1.0 provides it, on libusb's default context.
#pragma once
#include "UsbBackend.h"

namespace u3v {

class LibusbBackend final : public IUsbBackend {
public:
    int Init() override;
    void Exit() override;
    int GetDeviceList(std::vector<std::shared_ptr<IUsbDevice>>* devices) override;
    int HandleEvents(unsigned timeoutMs) override;
    int HandleEventsUntilDone(IUsbTransfer* transfer, unsigned timeoutMs) override;
    const char* ErrorName(int code) const override;
};

}  // namespace u3v
