// Test helpers: real X11 windows on the test's own connection, and a draw
// callback that reads the back buffer before the swap.
#pragma once
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "LmView.h"

class XTestWindow {
 public:
  // The window opens its own connection, so the test controls its lifetime; the constructor throws
  // when no display is reachable.
  XTestWindow(int width, int height, Visual* visual = nullptr, int depth = 0)
      : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) throw std::runtime_error("no X display");
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes{};
    // Under the X11 rules, a visual that differs from the parent's needs a colormap of that
    // visual, and a border pixel must be given; otherwise XCreateWindow fails with BadMatch.
    attributes.colormap =
        XCreateColormap(m_display, RootWindow(m_display, screen),
                        visual ? visual : DefaultVisual(m_display, screen), AllocNone);
    attributes.border_pixel = 0;
    m_colormap = attributes.colormap;
    m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, width, height, 0,
                             depth ? depth : DefaultDepth(m_display, screen), InputOutput,
                             visual ? visual : DefaultVisual(m_display, screen),
                             CWColormap | CWBorderPixel, &attributes);
    // Flushing here makes any error from creation surface now and ensures the window exists on the
    // server before it is used.
    XSync(m_display, False);
  }
  ~XTestWindow() {
    // The window goes before the colormap it uses, and the connection is closed last.
    Destroy();
    XFreeColormap(m_display, m_colormap);
    XCloseDisplay(m_display);
  }
  XTestWindow(const XTestWindow&) = delete;
  XTestWindow& operator=(const XTestWindow&) = delete;

  // The window id is carried inside a pointer and is never dereferenced.
  void* Handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(m_window)); }
  Window Id() const { return m_window; }
  Display* Connection() const { return m_display; }
  void Resize(int width, int height) {
    XResizeWindow(m_display, m_window, width, height);
    XSync(m_display, False);
  }
  void Destroy() {
    if (!m_window) return;
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
    // Zeroing the id lets Destroy run again, for example from the destructor, without effect.
    m_window = 0;
  }

 private:
  Display* m_display;
  Colormap m_colormap = 0;
  Window m_window = 0;
};

struct Rgb {
  int r, g, b;
};

// Filled by the draw callback: the back buffer as drawn, rows from the top.
struct Capture {
  int width = 0;
  int height = 0;
  int calls = 0;
  // The value ~0u means the callback has not run yet.
  unsigned int lastSubPort = ~0u;
  std::vector<uint8_t> rgba;
  // Overlay lines drawn before the read, when set.
  std::vector<tagKVPointF> lines;
  bool closed = false;
  tagKVColor lineColor{1, 0, 0, 1};
  void* handle = nullptr;

  Rgb At(int x, int yFromTop) const {
    // glReadPixels fills the bottom row first, so rows are flipped. With height 4, yFromTop 0
    // reads row 3.
    const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4];
    return Rgb{p[0], p[1], p[2]};
  }

  static void Callback(void* user, unsigned int subPort, unsigned int, void*, unsigned int, unsigned int) {
    auto* self = static_cast<Capture*>(user);
    ++self->calls;
    self->lastSubPort = subPort;
    // Lines are drawn into the back buffer first, so the read below includes them; handle must be
    // set before this happens.
    if (!self->lines.empty()) {
      std::vector<tagKVPointF*> points;
      for (tagKVPointF& p : self->lines) points.push_back(&p);
      KV_DrawLines(self->handle, points.data(), static_cast<unsigned int>(points.size()), self->closed,
                   &self->lineColor, 1);
    }
    // The test must set width and height before the callback runs.
    self->rgba.assign(static_cast<size_t>(self->width) * self->height * 4, 0);
    // Tight packing makes rows match the indexing in At.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, self->width, self->height, GL_RGBA, GL_UNSIGNED_BYTE, self->rgba.data());
  }
};
