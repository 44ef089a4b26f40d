/*
 * Reads and writes device memory through the owning handle; a nonzero result from the device API
 * is thrown as an int, not returned.
 */
#include "CTransportLayer.h"

#include "LmDeviceApi.h"

void CTransportLayer::Read(void* pBuffer, int64_t Address, int64_t Length) {
    int result = LM_CC_ReadMemory(m_pOwner, pBuffer, Address, Length);
    if (result != 0) throw result;
}

void CTransportLayer::Write(const void* pBuffer, int64_t Address, int64_t Length) {
    int result = LM_CC_WriteMemory(m_pOwner, pBuffer, Address, Length);
    if (result != 0) throw result;
}
