/* Test-only entry of libLmU3vLink: replaces the library's USB stack with a simulated bus.
 * Not part of the SDK; programs never call it. */
#ifndef LM_U3V_LINK_TEST_H
#define LM_U3V_LINK_TEST_H

#include "LmU3vLink.h"

#ifdef __cplusplus
extern "C" {
#endif

/* backend: a u3v::IUsbBackend* of the caller's (null restores libusb). Only while no device of
 * the library is open; the backend must outlive its use. */
LM_U3V_API void LM_U3V_TestSetUsbBackend(void* backend);

#ifdef __cplusplus
}
#endif

#endif /* LM_U3V_LINK_TEST_H */
