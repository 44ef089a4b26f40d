/*
 * Forwards the node map's port reads and writes to the registered memory callbacks, converting the
 * address to unsigned 64 bits and the length to 32 bits, and handing each callback its own user
 * pointer.
 */
#include "CGigEVisionTranslayer.h"

#include <cstdio>

#include "GevResult.h"

void CGigEVisionTranslayer::Read(void* buffer, int64_t address, int64_t length) {
    if (!m_cbReadMem) {
        std::printf("m_cbReadMem is LM_NULL\n");
        // The error is thrown as a plain int rather than an exception object, so only a handler
        // for int catches it.
        throw static_cast<int>(lmgev::kErrResource);
    }
    m_cbReadMem(static_cast<uint64_t>(address), static_cast<uint32_t>(length), static_cast<uint8_t*>(buffer),
                m_pReadUser);
}

void CGigEVisionTranslayer::Write(const void* buffer, int64_t address, int64_t length) {
    if (!m_cbWriteMem) {
        std::printf("m_cbWriteMem is LM_NULL\n");
        throw static_cast<int>(lmgev::kErrResource);
    }
    // The callback type is shared with reads; a write never changes the bytes.
    m_cbWriteMem(static_cast<uint64_t>(address), static_cast<uint32_t>(length),
                 const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)), m_pWriteUser);
}
