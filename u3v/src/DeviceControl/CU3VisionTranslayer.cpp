/*
 * Turns each GenApi port read or write into a call of the callback registered for it, passed the
 * user pointer given at registration.
 */
#include "CU3VisionTranslayer.h"

#include "../BasicComponent/U3vResult.h"

namespace u3v {

void CU3VisionTranslayer::Read(void* buffer, int64_t address, int64_t length) {
    // Unregistered, the access throws the result code as a bare uint32_t, which the device-control
    // catch blocks return.
    if (!m_read)
        throw static_cast<uint32_t>(LM_E_RESOURCE);
    m_read(static_cast<uint64_t>(address), static_cast<uint32_t>(length),
           static_cast<uint8_t*>(buffer), m_readUser);
}

void CU3VisionTranslayer::Write(const void* buffer, int64_t address, int64_t length) {
    if (!m_write)
        throw static_cast<uint32_t>(LM_E_RESOURCE);
    m_write(static_cast<uint64_t>(address), static_cast<uint32_t>(length),
            static_cast<uint8_t*>(const_cast<void*>(buffer)), m_writeUser);
}

void CU3VisionTranslayer::RegisterReadCB(PortAccessCallback callback, void* user) {
    m_read = callback;
    m_readUser = user;
}

void CU3VisionTranslayer::RegisterWriteCB(PortAccessCallback callback, void* user) {
    m_write = callback;
    m_writeUser = user;
}

}  // namespace u3v
