// A camera handle's display state: the caller's window, the render mode and the last pixel
// type the renderer was set up for, and the display adapter, all under the render mutex.
// Used by LM_CC_Display and by the display thread.
#ifndef CHANDLEDISPLAY_H
#define CHANDLEDISPLAY_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "CLmView.h"

class CHandleDisplay {
public:
    void SetWindow(void* window);
    // Read without the render mutex by the frame wait and the receive thread.
    void* Window() const { return m_hWnd.load(); }
    // Drawable types set render mode 2, every other 0.
    static uint32_t GetRenderMode(uint64_t pixelType);
    // Draws one frame of a drawable type (Mono8 or RGB8 after any conversion); 0 or a code.
    uint32_t Draw(unsigned char* data, uint32_t width, uint32_t height, uint64_t pixelType);
    void Release();

private:
    uint32_t InitRender(uint64_t pixelType);

    std::recursive_mutex m_renderMutex;
    std::atomic<void*> m_hWnd{nullptr};
    std::unique_ptr<CLmView> m_view;
    uint32_t m_nRenderMode = 0;
    uint64_t m_nLastPixelType = 0;
};

#endif
