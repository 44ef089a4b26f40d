// The display adapter and the handle's display state on real windows of an Xvfb of the test's
// own (Mesa's software GL): formats, render ports made and released, frames drawn.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <vector>

#include "CHandleDisplay.h"
#include "CLmView.h"
#include "LmResultCodes.h"
#include "XTestWindow.h"

namespace {

// Pairs a camera pixel type with the render-format code that GetD3DPixelFormat must return for it.
struct FormatCase {
    uint64_t camera;
    uint32_t render;
};

// The mono types each get their own code, while the Bayer and RGB8 types share one code. BGR8,
// RGBA8, and a mono type with a bit set above bit 31 all give 0, and Init refuses BGR8 further
// down. GetRenderMode gives the draw mode for a Bayer type and 0 for BGR8.
TEST(DisplayFormats, CameraTypesMapToRenderFormats) {
    const FormatCase cases[] = {
        {LM_GVSP_PIX_MONO8, 0x40000},        {LM_GVSP_PIX_MONO10, 0x40002},
        {LM_GVSP_PIX_MONO12, 0x40004},       {LM_GVSP_PIX_MONO10_PACKED, 0x40006},
        {LM_GVSP_PIX_MONO12_PACKED, 0x40008}, {LM_GVSP_PIX_BAYGR8, 0x2000},
        {LM_GVSP_PIX_BAYBG12, 0x2000},       {LM_GVSP_PIX_BAYBG12_PACKED, 0x2000},
        {LM_GVSP_PIX_RGB8_PACKED, 0x2000},   {LM_GVSP_PIX_YUV422_PACKED, 8},
        {LM_GVSP_PIX_YUV422_YUYV_PACKED, 0x22000},
        {LM_GVSP_PIX_BGR8_PACKED, 0},        {LM_GVSP_PIX_RGBA8_PACKED, 0},
        {LM_GVSP_PIX_MONO8 | (1ull << 32), 0},
    };
    // std::hex prints the failing camera type in hexadecimal.
    for (const FormatCase& c : cases) EXPECT_EQ(CLmView::GetD3DPixelFormat(c.camera), c.render) << std::hex << c.camera;
    EXPECT_EQ(CHandleDisplay::GetRenderMode(LM_GVSP_PIX_BAYRG10), kLmRenderModeDraw);
    EXPECT_EQ(CHandleDisplay::GetRenderMode(LM_GVSP_PIX_BGR8_PACKED), 0u);
}

// The window's pixel at (x, y) as the X server holds it after the swap.
Rgb PixelAt(XTestWindow& window, int x, int y) {
    // Reads a 1×1 ZPixmap and takes red, green and blue from bits 16–23, 8–15 and 0–7. If the read
    // fails, it returns -1 in every channel, which none of the byte-value EXPECT_NEARs accept.
    XImage* image = XGetImage(window.Connection(), window.Id(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return Rgb{-1, -1, -1};
    unsigned long pixel = XGetPixel(image, 0, 0);
    Rgb rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
    XDestroyImage(image);
    return rgb;
}

// XSync waits until the server has handled the map request, so the window exists on screen before
// anything is drawn or read back.
void Show(XTestWindow& window) {
    XMapWindow(window.Connection(), window.Id());
    XSync(window.Connection(), False);
}

// An 8×6 frame of 0xC8 must show as grey 0xC8, within 2, at the centre (32, 24) of the 64×48
// window, so the frame is scaled to fill the window. Display returns 1 when it draws and 0 for any
// mode other than the draw mode.
TEST(DisplayAdapter, Mono8FrameFillsTheWindow) {
    XTestWindow window(64, 48);
    Show(window);
    CLmView view;
    view.GetDisplayHandle(window.Handle());
    ASSERT_EQ(view.Init(LM_GVSP_PIX_MONO8, kLmRenderModeDraw), LM_OK);
    std::vector<unsigned char> frame(8 * 6, 0xC8);
    EXPECT_EQ(view.Display(window.Handle(), frame.data(), 8, 6, kLmRenderModeDraw), 1);
    Rgb centre = PixelAt(window, 32, 24);
    EXPECT_NEAR(centre.r, 0xC8, 2);
    EXPECT_NEAR(centre.g, 0xC8, 2);
    EXPECT_NEAR(centre.b, 0xC8, 2);
    EXPECT_EQ(view.Display(window.Handle(), frame.data(), 8, 6, 1), 0) << "another mode draws nothing";
}

// Init refuses BGR8 with LM_E_SUPPORT. 600 Inits in a row on one view must all succeed. A view
// that never had GetDisplayHandle or Init called returns 0 from Display.
TEST(DisplayAdapter, RefusalsAndReleasedPorts) {
    XTestWindow window(32, 32);
    CLmView view;
    view.GetDisplayHandle(window.Handle());
    EXPECT_EQ(view.Init(LM_GVSP_PIX_BGR8_PACKED, kLmRenderModeDraw), LM_E_SUPPORT);
    // The render library has a fixed table of handles: every Init gives back the one before.
    for (int i = 0; i < 600; ++i) ASSERT_EQ(view.Init(LM_GVSP_PIX_MONO8, kLmRenderModeDraw), LM_OK) << i;
    CLmView fresh;
    std::vector<unsigned char> frame(16, 1);
    EXPECT_EQ(fresh.Display(window.Handle(), frame.data(), 4, 4, kLmRenderModeDraw), 0) << "no port yet";
}

// Draw returns LM_E_CALLORDER before SetWindow. After it, a 4×3 RGB frame of (0xF0, 0x20, 0x40)
// shows at the centre. BGR8 is refused, and switching to MONO8 sets the port up again, so 0x30
// then shows in the green channel.
TEST(HandleDisplay, DrawsOnlyWithAWindowAndADrawableType) {
    XTestWindow window(40, 30);
    Show(window);
    CHandleDisplay display;
    std::vector<unsigned char> rgb(4 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 0xF0;
        rgb[i + 1] = 0x20;
        rgb[i + 2] = 0x40;
    }
    EXPECT_EQ(display.Draw(rgb.data(), 4, 3, LM_GVSP_PIX_RGB8_PACKED), LM_E_CALLORDER);
    display.SetWindow(window.Handle());
    ASSERT_EQ(display.Draw(rgb.data(), 4, 3, LM_GVSP_PIX_RGB8_PACKED), LM_OK);
    Rgb centre = PixelAt(window, 20, 15);
    EXPECT_NEAR(centre.r, 0xF0, 2);
    EXPECT_NEAR(centre.g, 0x20, 2);
    EXPECT_NEAR(centre.b, 0x40, 2);
    EXPECT_EQ(display.Draw(rgb.data(), 4, 3, LM_GVSP_PIX_BGR8_PACKED), LM_E_SUPPORT);
    std::vector<unsigned char> mono(12, 0x30);
    EXPECT_EQ(display.Draw(mono.data(), 4, 3, LM_GVSP_PIX_MONO8), LM_OK) << "a new type sets the port up again";
    EXPECT_NEAR(PixelAt(window, 20, 15).g, 0x30, 2);
}

}  // namespace
