/*
 * Grows the buffer by freeing and reallocating aligned memory, so old contents never survive a
 * grow; a zero size still allocates one byte.
 */
#include "CAlignedBuffer.h"

#include "LmRuntime.h"

bool CAlignedBuffer::Reserve(uint32_t size, size_t alignment) {
    if (size <= capacity && data) return true;
    Free();
    data = static_cast<unsigned char*>(LM_Aligned_Malloc(size ? size : 1, alignment));
    if (!data) return false;
    capacity = size;
    return true;
}

void CAlignedBuffer::Free() {
    if (data) LM_Aligned_Free(data);
    data = nullptr;
    capacity = 0;
}
