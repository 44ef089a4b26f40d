// GLX context creation of one sub-port against an Xvfb server: both creation
// paths, and windows a context cannot be made for, which must fail the call
// rather than end the process through Xlib's default error handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "CKVXgl.h"
#include "CXErrorTrap.h"
#include "KVGlobals.h"
#include "XTestWindow.h"

namespace {

// A visual of the default screen with GL and RGBA but the given buffering, or null.
XVisualInfo* FindGlVisual(Display* display, bool doubleBuffered) {
  XVisualInfo templ{};
  templ.screen = DefaultScreen(display);
  templ.depth = 24;
  int count = 0;
  XVisualInfo* all = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask, &templ, &count);
  XVisualInfo* found = nullptr;
  for (int i = 0; i < count && !found; ++i) {
    int gl = 0, rgba = 0, db = 0;
    glXGetConfig(display, &all[i], GLX_USE_GL, &gl);
    glXGetConfig(display, &all[i], GLX_RGBA, &rgba);
    glXGetConfig(display, &all[i], GLX_DOUBLEBUFFER, &db);
    if (gl && rgba && (db != 0) == doubleBuffered) {
      found = new XVisualInfo(all[i]);
    }
  }
  if (all) XFree(all);
  return found;
}

TEST(RenderGlxContext, HighPathMakesCurrentAndReleases) {
  ASSERT_NE(g_KVDispaly.GetDispaly(), nullptr);
  XTestWindow window(16, 16);
  CKVXgl xgl;
  ASSERT_EQ(xgl.KVInit(window.Id()), 1);
  EXPECT_EQ(xgl.KVMakeCurrent(0, 1), 0) << "a null window may not create the context";
  ASSERT_EQ(xgl.KVMakeCurrent(window.Id(), 1), 1);
  EXPECT_GT(xgl.GlxMinor(), 2);
  EXPECT_NE(glXGetCurrentContext(), nullptr);
  EXPECT_EQ(xgl.KVSwap(window.Id()), 1);
  EXPECT_EQ(xgl.KVMakeCurrent(window.Id(), 0), 1);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
}

TEST(RenderGlxContext, SecondBindingKeepsTheFirstWindow) {
  XTestWindow first(16, 16), second(16, 16);
  CKVXgl xgl;
  ASSERT_EQ(xgl.KVInit(first.Id()), 1);
  EXPECT_EQ(xgl.KVInit(second.Id()), 1);
  EXPECT_EQ(xgl.BoundWindow(), first.Id());
  EXPECT_EQ(xgl.KVInit(0), 0);
}

// This server refuses indirect contexts (Xvfb's default): the visual path,
// which asks for one, fails cleanly.
TEST(RenderGlxContext, LowPathWithoutIndirectGlxFailsCleanly) {
  XTestWindow window(16, 16);
  CKVXgl xgl;
  ASSERT_EQ(xgl.KVInit(window.Id()), 1);
  EXPECT_EQ(xgl.SetDrawContextVersion(g_KVDispaly.GetDispaly(), 1, 2), 0);
  EXPECT_FALSE(xgl.HasContext());
  EXPECT_EQ(xgl.KVMakeCurrent(0, 1), 0);
}

// A window whose visual has no double buffer cannot take the context: both
// paths refuse it instead of making a context of another visual.
TEST(RenderGlxContext, WindowVisualWithoutDoubleBufferIsRefused) {
  XTestWindow probe(1, 1);
  XVisualInfo* single = FindGlVisual(probe.Connection(), false);
  if (!single) GTEST_SKIP() << "server offers no single-buffered GL visual";
  XTestWindow window(16, 16, single->visual, single->depth);
  delete single;
  for (int minor : {4, 2}) {
    SCOPED_TRACE(minor);
    CKVXgl xgl;
    ASSERT_EQ(xgl.KVInit(window.Id()), 1);
    EXPECT_EQ(xgl.SetDrawContextVersion(g_KVDispaly.GetDispaly(), 1, minor), 0);
    EXPECT_FALSE(xgl.HasContext());
  }
}

// A context for a window that has gone: make-current and swap fail, nothing exits.
TEST(RenderGlxContext, VanishedWindowFailsMakeCurrentAndSwap) {
  auto window = std::make_unique<XTestWindow>(16, 16);
  const Window id = window->Id();
  CKVXgl xgl;
  ASSERT_EQ(xgl.KVInit(id), 1);
  ASSERT_EQ(xgl.KVMakeCurrent(id, 1), 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(xgl.KVSwap(id), 1);
  ASSERT_EQ(xgl.KVMakeCurrent(id, 0), 1);
  window.reset();
  EXPECT_EQ(xgl.KVMakeCurrent(id, 1), 0);
  int w = 0, h = 0;
  EXPECT_EQ(xgl.WndResolutionChange(), 1);
  EXPECT_EQ(xgl.GetWndResolution(id, &w, &h), 0);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
}

TEST(RenderGlxContext, GlxMajorVersionOtherThanOneIsRefused) {
  XTestWindow window(16, 16);
  CKVXgl xgl;
  ASSERT_EQ(xgl.KVInit(window.Id()), 1);
  EXPECT_EQ(xgl.SetDrawContextVersion(g_KVDispaly.GetDispaly(), 2, 0), 0);
  EXPECT_EQ(xgl.KVMakeCurrent(0, 1), 0);
}

}  // namespace

namespace {

// The visual path on a server that allows indirect contexts (Xvfb +iglx):
// the context is made current with glXMakeCurrent and can be released.
TEST(RenderGlxContext, LowPathOnIndirectServerMakesCurrent) {
  const char* args = std::getenv("LM_XVFB_ARGS");
  if (!args || !std::strstr(args, "+iglx")) GTEST_SKIP() << "needs Xvfb +iglx";
  XTestWindow window(16, 16);
  CKVXgl xgl;
  ASSERT_EQ(xgl.KVInit(window.Id()), 1);
  ASSERT_EQ(xgl.SetDrawContextVersion(g_KVDispaly.GetDispaly(), 1, 2), 1);
  ASSERT_TRUE(xgl.HasContext());
  ASSERT_EQ(xgl.KVMakeCurrent(window.Id(), 1), 1);
  EXPECT_FALSE(glXIsDirect(g_KVDispaly.GetDispaly(), glXGetCurrentContext()));
  EXPECT_EQ(xgl.KVSwap(window.Id()), 1);
  EXPECT_EQ(xgl.KVMakeCurrent(window.Id(), 0), 1);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
}

}  // namespace

// A trap inside a trap of the same connection makes no round trip of its own: an error of
// its requests fails it and, after it ends, the outer trap as well; a trap of the outer
// scope that saw no error stays clean after a clean inner one.
TEST(RenderXErrorTrap, NestedTrapsShareTheOuterSynchronisation) {
  Display* d = g_KVDispaly.GetDispaly();
  ASSERT_NE(d, nullptr);
  const Window bogus = 0x3FFFFF;  // no window of ours
  {
    CXErrorTrap outer(d);
    {
      CXErrorTrap inner(d);
      XMapWindow(d, bogus);
      EXPECT_TRUE(inner.Failed());
    }
    EXPECT_TRUE(outer.Failed());
  }
  {
    CXErrorTrap outer(d);
    {
      CXErrorTrap inner(d);
      XMapWindow(d, bogus);  // answered only after the inner trap has gone
    }
    EXPECT_TRUE(outer.Failed());
  }
  {
    CXErrorTrap outer(d);
    {
      CXErrorTrap inner(d);
      EXPECT_FALSE(inner.Failed());
    }
    EXPECT_FALSE(outer.Failed());
  }
  CXErrorTrap after(d);
  EXPECT_FALSE(after.Failed()) << "errors of earlier traps stay with them";
}
