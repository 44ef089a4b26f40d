// The GenApi port of a camera handle: every register access becomes LM_CC_ReadMemory or
// LM_CC_WriteMemory on the owning handle, so it passes that handle's guard and mutex. A failing
// access is thrown into the node map as the int result code.
#ifndef CTRANSPORTLAYER_H
#define CTRANSPORTLAYER_H

#include <GenApi/GenApi.h>

// Callers receive this class from LM_CC_GetTlProxy and convert it to IPort, so its vtable and
// type information are part of the library's interface.
class __attribute__((visibility("default"))) CTransportLayer : virtual public GenApi::IPort {
public:
    CTransportLayer() : m_pOwner(nullptr) {}
    ~CTransportLayer() override = default;
    CTransportLayer(const CTransportLayer&) = delete;
    CTransportLayer& operator=(const CTransportLayer&) = delete;

    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* pBuffer, int64_t Address, int64_t Length) override;
    void Write(const void* pBuffer, int64_t Address, int64_t Length) override;

    void SetTlOwner(void* owner) { m_pOwner = owner; }

private:
    void* m_pOwner;
};

#endif
