// Lets a test process hand the shared library's own copy of the driver layer a simulated bus.
#include "DriverLayer/UsbBackend.h"
#include "LmU3vLinkTest.h"

extern "C" LM_U3V_API void LM_U3V_TestSetUsbBackend(void* backend) {
    u3v::SetUsbBackend(static_cast<u3v::IUsbBackend*>(backend));
}
