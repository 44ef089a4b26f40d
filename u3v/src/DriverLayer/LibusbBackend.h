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

// Tests only: a call made inside libusb's completion callback between its two writes to the
// transfer (null: none), so a test can hold a completion there while the owner looks on.
void SetCompletionPauseForTest(void (*pause)());

}  // namespace u3v
