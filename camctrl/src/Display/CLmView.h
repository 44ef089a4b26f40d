// Shows a camera handle's frames in a window of the caller's through the render library: one
// render handle, sub-port 0 over the whole window. No lock of its own: the handle serialises
// its users (display thread and single-frame display).
#ifndef CLMVIEW_H
#define CLMVIEW_H

#include <cstdint>

#include "LmDeviceApi.h"

// The handle's render mode: frames are drawn only in this mode.
constexpr uint32_t kLmRenderModeDraw = 2;

class CLmView {
public:
    CLmView() = default;
    ~CLmView();
    CLmView(const CLmView&) = delete;
    CLmView& operator=(const CLmView&) = delete;

    void GetDisplayHandle(void* window) { m_hWnd = window; }
    void* Window() const { return m_hWnd; }
    // The render library's format for a camera pixel type; 0 when it cannot be shown.
    static uint32_t GetD3DPixelFormat(uint64_t pixelType);
    // Builds the render port afresh for the stored window and the pixel type.
    uint32_t Init(uint64_t pixelType, uint32_t renderMode);
    // The render library's answer (1 drawn, 0 not); nothing is drawn in another mode.
    int Display(void* window, unsigned char* data, uint32_t width, uint32_t height, uint32_t renderMode);

private:
    void ReleasePort();

    void* m_hWnd = nullptr;
    void* m_hRender = nullptr;
};

#endif
