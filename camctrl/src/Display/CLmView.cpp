/*
 * Wraps one render-library handle with a single sub-port that covers the whole window. Init tears
 * down any earlier port and builds a new one for the stored window and the render format of the
 * pixel type. Display feeds one frame and draws it. ReleasePort undoes both steps in reverse
 * order.
 */
#include "CLmView.h"

#include "LmRuntime.h"
#include "LmView.h"

namespace {
constexpr uint32_t kSubPort = 0;
}

CLmView::~CLmView() {
    ReleasePort();
    m_hWnd = nullptr;
}

void CLmView::ReleasePort() {
    // This may be called with or without a port; the destructor and every Init call it.
    if (!m_hRender) return;
    KV_DelSubPort(m_hRender, kSubPort);
    KV_DestroyHandle(m_hRender);
    m_hRender = nullptr;
}

uint32_t CLmView::GetD3DPixelFormat(uint64_t pixelType) {
    // A code with any bit set above the low 32 maps to no format before the switch compares it.
    if (pixelType >> 32) return KV_PIXEL_FORMAT_NONE;
    switch (pixelType) {
        case LM_GVSP_PIX_MONO8: return KV_PIXEL_FORMAT_MONO8;
        case LM_GVSP_PIX_MONO10: return KV_PIXEL_FORMAT_MONO10;
        case LM_GVSP_PIX_MONO12: return KV_PIXEL_FORMAT_MONO12;
        case LM_GVSP_PIX_MONO10_PACKED: return KV_PIXEL_FORMAT_MONO10_PACKED;
        case LM_GVSP_PIX_MONO12_PACKED: return KV_PIXEL_FORMAT_MONO12_PACKED;
        case LM_GVSP_PIX_RGB8_PACKED: return KV_PIXEL_FORMAT_RGB24;
        case LM_GVSP_PIX_YUV422_PACKED: return KV_PIXEL_FORMAT_UYVY;
        case LM_GVSP_PIX_YUV422_YUYV_PACKED: return KV_PIXEL_FORMAT_YUYV;
        default: break;
    }
    // Bayer frames reach the renderer already converted to RGB.
    if ((pixelType >= LM_GVSP_PIX_BAYGR8 && pixelType <= LM_GVSP_PIX_BAYBG8) ||
        (pixelType >= LM_GVSP_PIX_BAYGR10 && pixelType <= LM_GVSP_PIX_BAYBG12) ||
        (pixelType >= LM_GVSP_PIX_BAYGR10_PACKED && pixelType <= LM_GVSP_PIX_BAYBG12_PACKED))
        return KV_PIXEL_FORMAT_RGB24;
    return KV_PIXEL_FORMAT_NONE;
}

uint32_t CLmView::Init(uint64_t pixelType, uint32_t /*renderMode*/) {
    ReleasePort();
    m_hRender = KV_CreateHandle();
    if (!m_hRender) return LM_E_RESOURCE;
    const uint32_t format = GetD3DPixelFormat(pixelType);
    // This check comes after the handle is made, so on this failure and the later ones the handle
    // stays in m_hRender, and the next Init or the destructor releases it.
    if (!format) return LM_E_SUPPORT;
    if (KV_Init(m_hRender, static_cast<tagKVPixelFormat>(format), KV_RENDER_ENGINE_OPENGL, 0) != 1)
        return LM_E_RESOURCE;
    if (KV_AddSubPort(m_hRender, m_hWnd, kSubPort, KV_EFFECT_NORMAL) != 1) return LM_E_RESOURCE;
    // The same unit rectangle is used for source and destination: the whole frame onto the whole
    // sub-port.
    tagKVRectF whole{0.0f, 1.0f, 0.0f, 1.0f};
    if (KV_SetDisplayRect(m_hRender, kSubPort, &whole, &whole) != 1) return LM_E_RESOURCE;
    LM_LOG(LM_TRACE_ERROR, "RenderMode D3D\r\n");
    return LM_OK;
}

int CLmView::Display(void* window, unsigned char* data, uint32_t width, uint32_t height, uint32_t renderMode) {
    if (renderMode != kLmRenderModeDraw) return 0;
    // The result of the update is not checked; only the answer of KV_Display reaches
    // CHandleDisplay, which turns 1 into LM_OK and anything else into LM_E_RESOURCE.
    KV_UpdateFrameData(m_hRender, data, width, height, nullptr);
    return KV_Display(m_hRender, kSubPort, window);
}
