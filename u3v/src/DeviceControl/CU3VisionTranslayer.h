// The GenApi port of the library's own node map: every register access of the
// node map becomes a call of the registered read or write callback.
#pragma once
#include <GenApi/GenApi.h>

#include <cstdint>

namespace u3v {

using PortAccessCallback = void (*)(uint64_t address, uint32_t length, uint8_t* buffer, void* user);

class CU3VisionTranslayer : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    ~CU3VisionTranslayer() override = default;
    // Failed accesses are not reported to the node map; no callback throws 0x80000006.
    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;

    void RegisterReadCB(PortAccessCallback callback, void* user);
    void RegisterWriteCB(PortAccessCallback callback, void* user);

private:
    PortAccessCallback m_read = nullptr;
    void* m_readUser = nullptr;
    PortAccessCallback m_write = nullptr;
    void* m_writeUser = nullptr;
};

}  // namespace u3v
