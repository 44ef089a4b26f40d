/*
 * Draws frames into the caller's window. Draw first checks that a window is set, then InitRender
 * rebuilds the view only when the pixel type, the view or the window has changed, and finally the
 * view displays the frame. SetWindow, Draw and Release all take the recursive render mutex, so a
 * window change or a release never lands in the middle of a draw.
 */
#include "CHandleDisplay.h"

#include <new>

#include "LmRuntime.h"

void CHandleDisplay::SetWindow(void* window) {
    std::lock_guard<std::recursive_mutex> lock(m_renderMutex);
    m_hWnd.store(window);
}

uint32_t CHandleDisplay::GetRenderMode(uint64_t pixelType) {
    return CLmView::GetD3DPixelFormat(pixelType) ? kLmRenderModeDraw : 0;
}

uint32_t CHandleDisplay::InitRender(uint64_t pixelType) {
    bool changed = false;
    if (pixelType != m_nLastPixelType) {
        m_nRenderMode = GetRenderMode(pixelType);
        // An undrawable type returns before m_nLastPixelType is updated, so it is checked again
        // with every frame.
        if (m_nRenderMode != kLmRenderModeDraw) return LM_E_SUPPORT;
        changed = true;
    }
    if (!m_view) {
        m_view.reset(new (std::nothrow) CLmView);
        if (!m_view) return LM_E_RESOURCE;
        changed = true;
    }
    void* window = m_hWnd.load();
    // The window and the pixel type are unchanged and the view already exists, so the port built
    // earlier is reused without a new Init.
    if (m_view->Window() == window && !changed) return LM_OK;
    m_view->GetDisplayHandle(window);
    uint32_t result = m_view->Init(pixelType, m_nRenderMode);
    // A failed set-up is tried again with the next frame.
    m_nLastPixelType = result == LM_OK ? pixelType : 0;
    return result;
}

uint32_t CHandleDisplay::Draw(unsigned char* data, uint32_t width, uint32_t height, uint64_t pixelType) {
    std::lock_guard<std::recursive_mutex> lock(m_renderMutex);
    void* window = m_hWnd.load();
    if (!window) return LM_E_CALLORDER;
    uint32_t result = InitRender(pixelType);
    if (result != LM_OK) {
        LM_LOG(LM_TRACE_ERROR, "InitRender fail! PixelType [%x]\r\n", static_cast<unsigned>(pixelType));
        return result;
    }
    return m_view->Display(window, data, width, height, m_nRenderMode) == 1 ? LM_OK : LM_E_RESOURCE;
}

void CHandleDisplay::Release() {
    std::lock_guard<std::recursive_mutex> lock(m_renderMutex);
    m_view.reset();
    m_hWnd.store(nullptr);
    m_nRenderMode = 0;
    m_nLastPixelType = 0;
}
