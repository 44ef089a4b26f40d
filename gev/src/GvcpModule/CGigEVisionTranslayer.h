// The port through which the library's own node map reaches the camera: every
// register or memory access becomes GVCP traffic through two callbacks that
// the manager registers.
#ifndef LM_GEV_CGIGEVISIONTRANSLAYER_H
#define LM_GEV_CGIGEVISIONTRANSLAYER_H

#include <GenApi/GenApi.h>

#include <cstdint>

typedef void (*LmGevMemCallback)(uint64_t address, uint32_t length, uint8_t* buffer, void* user);

class CGigEVisionTranslayer : public GenApi::IPort {
public:
    CGigEVisionTranslayer() = default;
    ~CGigEVisionTranslayer() override = default;
    CGigEVisionTranslayer(const CGigEVisionTranslayer&) = delete;
    CGigEVisionTranslayer& operator=(const CGigEVisionTranslayer&) = delete;

    void RegisterReadCB(LmGevMemCallback callback, void* user) {
        m_cbReadMem = callback;
        m_pReadUser = user;
    }
    void RegisterWriteCB(LmGevMemCallback callback, void* user) {
        m_cbWriteMem = callback;
        m_pWriteUser = user;
    }

    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    // A missing callback throws the integer 0x80000006; failed accesses are not reported.
    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;

private:
    LmGevMemCallback m_cbReadMem = nullptr;
    void* m_pReadUser = nullptr;
    LmGevMemCallback m_cbWriteMem = nullptr;
    void* m_pWriteUser = nullptr;
};

#endif
