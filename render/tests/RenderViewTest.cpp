// The render library drawing into real X11 windows of an Xvfb server (Mesa's
// software GL); every frame is read back in the draw callback before the swap.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "LmView.h"
#include "TestFrames.h"
#include "XTestWindow.h"

namespace {

// A render port with one window per sub-port, and a capture per sub-port.
class Port {
 public:
  explicit Port(tagKVPixelFormat format) : m_handle(KV_CreateHandle()) {
    EXPECT_NE(m_handle, nullptr);
    EXPECT_EQ(KV_Init(m_handle, format, KV_RENDER_ENGINE_OPENGL, 0), 1);
  }
  ~Port() { EXPECT_EQ(KV_DestroyHandle(m_handle), 1); }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  void* Handle() const { return m_handle; }

  int Add(XTestWindow& window, unsigned int subPort, Capture& capture, int width, int height,
          tagKVDisplayEffect effect = KV_EFFECT_NORMAL) {
    capture.width = width;
    capture.height = height;
    capture.handle = m_handle;
    if (KV_AddSubPort(m_handle, window.Handle(), subPort, effect) != 1) return 0;
    return KV_SetCallBack(m_handle, subPort, 1, &Capture::Callback, &capture);
  }
  int Upload(TestFrame& frame) {
    return KV_UpdateFrameData(m_handle, frame.bytes.data(), frame.width, frame.height, nullptr);
  }
  int Show(XTestWindow& window, unsigned int subPort) { return KV_Display(m_handle, subPort, window.Handle()); }

 private:
  void* m_handle;
};

// Compares the window rows [top, top + frame rows) and columns [left, ...) against
// the frame's pixels starting at (fx0, fy0); reports the first few differences.
::testing::AssertionResult Matches(const Capture& capture, const TestFrame& frame, int left, int top, int width,
                                   int height, int fx0 = 0, int fy0 = 0) {
  if (capture.rgba.empty()) return ::testing::AssertionFailure() << "nothing captured";
  int bad = 0;
  std::string report;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb got = capture.At(left + x, top + y);
      const Rgb want = frame.expected(fx0 + x, fy0 + y);
      if (std::abs(got.r - want.r) > frame.tolerance || std::abs(got.g - want.g) > frame.tolerance ||
          std::abs(got.b - want.b) > frame.tolerance) {
        if (++bad <= 5)
          report += " window(" + std::to_string(left + x) + "," + std::to_string(top + y) + ") got " +
                    std::to_string(got.r) + "," + std::to_string(got.g) + "," + std::to_string(got.b) +
                    " want " + std::to_string(want.r) + "," + std::to_string(want.g) + "," +
                    std::to_string(want.b) + ";";
      }
    }
  if (bad) return ::testing::AssertionFailure() << bad << " pixels differ:" << report;
  return ::testing::AssertionSuccess();
}

struct FormatCase {
  const char* name;
  tagKVPixelFormat format;
  unsigned int width, height;     // rows of odd byte length check the unpack alignment
  unsigned int width2, height2;   // a later, smaller frame
};

const FormatCase kFormats[] = {
    {"Rgb24OddWidth", KV_PIXEL_FORMAT_RGB24, 37, 21, 31, 17},
    {"Rgba", KV_PIXEL_FORMAT_RGBA, 40, 30, 34, 24},
    // Taller than one band of the repacking: bands meet without a seam, the last one short.
    {"Rgb24ManyBands", KV_PIXEL_FORMAT_RGB24, 1001, 300, 999, 280},
    {"RgbaManyBands", KV_PIXEL_FORMAT_RGBA, 1000, 300, 998, 281},
    {"Mono8OddWidth", KV_PIXEL_FORMAT_MONO8, 37, 21, 31, 17},
    {"Yv12", KV_PIXEL_FORMAT_YV12, 38, 22, 30, 18},
    {"I420", KV_PIXEL_FORMAT_I420, 38, 22, 30, 18},
    {"Nv12", KV_PIXEL_FORMAT_NV12, 38, 22, 30, 18},
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class EachFormat : public ::testing::TestWithParam<FormatCase> {};

// The pattern comes out pixel for pixel and upright; a second frame of the same
// size replaces the first; a frame of another size in a resized window is drawn whole.
TEST_P(EachFormat, FramesDrawUprightPixelForPixel) {
  const FormatCase& c = GetParam();
  XTestWindow window(static_cast<int>(c.width), static_cast<int>(c.height));
  Port port(c.format);
  Capture capture;
  ASSERT_EQ(port.Add(window, 0, capture, c.width, c.height), 1);

  TestFrame first = MakeFrame(c.format, c.width, c.height, 0);
  ASSERT_EQ(port.Upload(first), 1);
  ASSERT_EQ(port.Show(window, 0), 1);
  ASSERT_EQ(capture.calls, 1);
  EXPECT_TRUE(Matches(capture, first, 0, 0, c.width, c.height));

  TestFrame second = MakeFrame(c.format, c.width, c.height, 1);
  ASSERT_EQ(port.Upload(second), 1);
  ASSERT_EQ(port.Show(window, 0), 1);
  EXPECT_TRUE(Matches(capture, second, 0, 0, c.width, c.height));

  window.Resize(static_cast<int>(c.width2), static_cast<int>(c.height2));
  ASSERT_EQ(KV_WndResolutionChange(port.Handle(), 0), 1);
  capture.width = c.width2;
  capture.height = c.height2;
  TestFrame third = MakeFrame(c.format, c.width2, c.height2, 2);
  ASSERT_EQ(port.Upload(third), 1);
  ASSERT_EQ(port.Show(window, 0), 1);
  EXPECT_TRUE(Matches(capture, third, 0, 0, c.width2, c.height2));
}

INSTANTIATE_TEST_SUITE_P(Render, EachFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// RGB24 frames go through a repacking buffer the renderer keeps: a frame larger
// than any before it is drawn whole, and an empty frame is taken as it always was.
TEST(RenderRgb24, LargerFrameAfterSmallerDrawsWhole) {
  XTestWindow window(40, 30);
  Port port(KV_PIXEL_FORMAT_RGB24);
  Capture capture;
  ASSERT_EQ(port.Add(window, 0, capture, 40, 30), 1);
  TestFrame small = MakeFrame(KV_PIXEL_FORMAT_RGB24, 8, 6, 1);
  ASSERT_EQ(port.Upload(small), 1);
  ASSERT_EQ(port.Show(window, 0), 1);
  TestFrame large = MakeFrame(KV_PIXEL_FORMAT_RGB24, 40, 30, 2);
  ASSERT_EQ(port.Upload(large), 1);
  ASSERT_EQ(port.Show(window, 0), 1);
  EXPECT_TRUE(Matches(capture, large, 0, 0, 40, 30));
  EXPECT_EQ(KV_UpdateFrameData(port.Handle(), large.bytes.data(), 0, 0, nullptr), 1);
}

// A YV12 frame whose chroma is all 128 is grey: R, G and B follow the luma
// alone (128 is 0.502, not 0.5, so they part by up to 2).
TEST(RenderYuv, NeutralChromaDrawsGrey) {
  XTestWindow window(16, 16);
  Port port(KV_PIXEL_FORMAT_YV12);
  Capture capture;
  ASSERT_EQ(port.Add(window, 0, capture, 16, 16), 1);
  TestFrame frame = MakeFrame(KV_PIXEL_FORMAT_YV12, 16, 16, 0);
  std::fill(frame.bytes.begin() + 256, frame.bytes.end(), 128);
  ASSERT_EQ(port.Upload(frame), 1);
  ASSERT_EQ(port.Show(window, 0), 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const Rgb p = capture.At(x, y);
      const Rgb want = Bt601(frame.bytes[y * 16 + x], 128, 128);
      EXPECT_NEAR(p.r, p.b, 2);
      EXPECT_NEAR(p.r, want.r, 2);
      EXPECT_NEAR(p.g, want.g, 2);
      EXPECT_NEAR(p.b, want.b, 2);
    }
}

// The crop picks the right half of the image, drawn over the whole window, on
// both the fixed-function path (RGB24) and the program path (Mono8).
TEST(RenderRect, CropRightHalfFillsWindow) {
  for (tagKVPixelFormat format : {KV_PIXEL_FORMAT_RGB24, KV_PIXEL_FORMAT_MONO8}) {
    SCOPED_TRACE(format);
    XTestWindow window(20, 30);
    Port port(format);
    Capture capture;
    ASSERT_EQ(port.Add(window, 0, capture, 20, 30), 1);
    tagKVRectF crop{0.0f, 1.0f, 0.5f, 1.0f};
    ASSERT_EQ(KV_SetDisplayRect(port.Handle(), 0, &crop, nullptr), 1);
    TestFrame frame = MakeFrame(format, 40, 30, 0);
    ASSERT_EQ(port.Upload(frame), 1);
    ASSERT_EQ(port.Show(window, 0), 1);
    EXPECT_TRUE(Matches(capture, frame, 0, 0, 20, 30, 20, 0));
  }
}

// A destination of the window's upper half (fTop 0, fBottom 0.5): the program
// path counts from the top, the fixed-function path from the bottom. Null
// rectangles then return to the whole window.
TEST(RenderRect, DestinationHalfAndReset) {
  struct Case {
    tagKVPixelFormat format;
    int top;  // first window row of the image
  };
  for (const Case& c : {Case{KV_PIXEL_FORMAT_MONO8, 0}, Case{KV_PIXEL_FORMAT_RGB24, 30}}) {
    SCOPED_TRACE(c.format);
    XTestWindow window(40, 60);
    Port port(c.format);
    Capture capture;
    ASSERT_EQ(port.Add(window, 0, capture, 40, 60), 1);
    tagKVRectF dest{0.0f, 0.5f, 0.0f, 1.0f};
    ASSERT_EQ(KV_SetDisplayRect(port.Handle(), 0, nullptr, &dest), 1);
    TestFrame frame = MakeFrame(c.format, 40, 30, 0);
    ASSERT_EQ(port.Upload(frame), 1);
    ASSERT_EQ(port.Show(window, 0), 1);
    EXPECT_TRUE(Matches(capture, frame, 0, c.top, 40, 30));

    ASSERT_EQ(KV_SetDisplayRect(port.Handle(), 0, nullptr, nullptr), 1);
    ASSERT_EQ(port.Show(window, 0), 1);
    // Whole window: each image row covers two window rows.
    int bad = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 40; ++x) {
        const Rgb got = capture.At(x, y), want = frame.expected(x, y / 2);
        bad += std::abs(got.r - want.r) > 1 || std::abs(got.g - want.g) > 1 || std::abs(got.b - want.b) > 1;
      }
    EXPECT_EQ(bad, 0);
  }
}

// One upload feeds two windows; each sub-port draws with its own rectangles
// and calls back with its own index.
TEST(RenderSubPorts, TwoWindowsFromOneUpload) {
  XTestWindow whole(40, 30), quarter(20, 15);
  Port port(KV_PIXEL_FORMAT_RGB24);
  Capture a, b;
  ASSERT_EQ(port.Add(whole, 0, a, 40, 30), 1);
  ASSERT_EQ(port.Add(quarter, 7, b, 20, 15), 1);
  tagKVRectF lowerRight{0.5f, 1.0f, 0.5f, 1.0f};
  ASSERT_EQ(KV_SetDisplayRect(port.Handle(), 7, &lowerRight, nullptr), 1);

  TestFrame frame = MakeFrame(KV_PIXEL_FORMAT_RGB24, 40, 30, 3);
  ASSERT_EQ(port.Upload(frame), 1);
  ASSERT_EQ(port.Show(whole, 0), 1);
  ASSERT_EQ(port.Show(quarter, 7), 1);
  EXPECT_EQ(a.lastSubPort, 0u);
  EXPECT_EQ(b.lastSubPort, 7u);
  EXPECT_TRUE(Matches(a, frame, 0, 0, 40, 30));
  EXPECT_TRUE(Matches(b, frame, 0, 0, 20, 15, 20, 15));

  // A sub-port shows only its own window.
  EXPECT_EQ(port.Show(quarter, 0), 0);
  EXPECT_EQ(port.Show(whole, 7), 0);
}

// Lines drawn in the callback appear in their colour, and the next frame is not tinted by it.
TEST(RenderOverlay, LineColourDoesNotTintLaterFrames) {
  for (tagKVPixelFormat format : {KV_PIXEL_FORMAT_RGB24, KV_PIXEL_FORMAT_MONO8}) {
    SCOPED_TRACE(format);
    XTestWindow window(40, 30);
    Port port(format);
    Capture capture;
    ASSERT_EQ(port.Add(window, 0, capture, 40, 30), 1);
    const int bpp = format == KV_PIXEL_FORMAT_RGB24 ? 3 : 1;
    std::vector<uint8_t> grey(40 * 30 * bpp, 128);

    capture.lines = {{0.0f, 15.0f}, {40.0f, 15.0f}};
    ASSERT_EQ(KV_UpdateFrameData(port.Handle(), grey.data(), 40, 30, nullptr), 1);
    ASSERT_EQ(port.Show(window, 0), 1);
    int red = 0;
    for (int y = 0; y < 30; ++y) {
      const Rgb p = capture.At(20, y);
      red += p.r == 255 && p.g == 0 && p.b == 0;
    }
    EXPECT_GE(red, 1) << "the line is missing";

    capture.lines.clear();
    ASSERT_EQ(KV_UpdateFrameData(port.Handle(), grey.data(), 40, 30, nullptr), 1);
    ASSERT_EQ(port.Show(window, 0), 1);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const Rgb p = capture.At(x, y);
        ASSERT_TRUE(p.r == 128 && p.g == 128 && p.b == 128)
            << "pixel " << x << "," << y << " is " << p.r << "," << p.g << "," << p.b;
      }
  }
}

TEST(RenderOverlay, DrawLinesNeedsTwoPoints) {
  XTestWindow window(40, 30);
  Port port(KV_PIXEL_FORMAT_RGB24);
  Capture capture;
  ASSERT_EQ(port.Add(window, 0, capture, 40, 30), 1);
  tagKVPointF p{1, 1};
  tagKVPointF* one[] = {&p};
  EXPECT_EQ(KV_DrawLines(nullptr, one, 1, 0, nullptr, 1), 0);
  EXPECT_EQ(KV_DrawLines(port.Handle(), one, 1, 0, nullptr, 1), 0);
  EXPECT_EQ(KV_DrawLines(port.Handle(), nullptr, 2, 0, nullptr, 1), 0);
  // Outside a draw callback no context is current: nothing to draw into.
  TestFrame frame = MakeFrame(KV_PIXEL_FORMAT_RGB24, 40, 30, 0);
  ASSERT_EQ(port.Upload(frame), 1);
  ASSERT_EQ(port.Show(window, 0), 1);
  tagKVPointF q{20, 20};
  tagKVPointF* two[] = {&p, &q};
  EXPECT_EQ(KV_DrawLines(port.Handle(), two, 2, 0, nullptr, 1), 0);
}

// The order of calls the camera-control library and the client rely on.
TEST(RenderLifecycle, DisplayNeedsAGoodUploadAndItsOwnWindow) {
  XTestWindow window(32, 16), other(32, 16);
  Port port(KV_PIXEL_FORMAT_RGB24);
  Capture capture;
  ASSERT_EQ(port.Add(window, 0, capture, 32, 16), 1);
  EXPECT_EQ(port.Show(window, 0), 0) << "nothing uploaded yet";
  EXPECT_EQ(capture.calls, 0);

  TestFrame frame = MakeFrame(KV_PIXEL_FORMAT_RGB24, 32, 16, 0);
  ASSERT_EQ(port.Upload(frame), 1);
  EXPECT_EQ(port.Show(window, 0), 1);
  EXPECT_EQ(port.Show(window, 0), 1);
  EXPECT_EQ(capture.calls, 2) << "one callback per display";
  EXPECT_EQ(port.Show(other, 0), 0);
  EXPECT_EQ(KV_Display(port.Handle(), 0, nullptr), 0);

  EXPECT_EQ(KV_UpdateFrameData(port.Handle(), nullptr, 32, 16, nullptr), 0);
  EXPECT_EQ(port.Show(window, 0), 0) << "a null upload leaves nothing to show";
  ASSERT_EQ(port.Upload(frame), 1);
  EXPECT_EQ(port.Show(window, 0), 1);

  EXPECT_EQ(KV_DelSubPort(port.Handle(), 0), 1);
  EXPECT_EQ(KV_AddSubPort(port.Handle(), window.Handle(), 0, KV_EFFECT_NORMAL), 0);
  EXPECT_EQ(port.Show(window, 0), 0);
  EXPECT_EQ(port.Upload(frame), 1) << "a deleted sub-port is passed over";
}

// A draw callback that destroys its own port: refused while the draw runs (the swap after the
// callback still uses the sub-port); the port draws on and is destroyed once the draw is over.
TEST(RenderLifecycle, DestroyFromItsOwnDrawCallbackIsRefused) {
  struct SelfDestroy {
    void* handle = nullptr;
    int calls = 0;
    int destroyed = -1;
    static void Callback(void* user, unsigned int, unsigned int, void*, unsigned int, unsigned int) {
      auto* self = static_cast<SelfDestroy*>(user);
      ++self->calls;
      self->destroyed = KV_DestroyHandle(self->handle);
    }
  } s;
  XTestWindow window(32, 16);
  s.handle = KV_CreateHandle();
  ASSERT_NE(s.handle, nullptr);
  ASSERT_EQ(KV_Init(s.handle, KV_PIXEL_FORMAT_RGB24, KV_RENDER_ENGINE_OPENGL, 0), 1);
  ASSERT_EQ(KV_AddSubPort(s.handle, window.Handle(), 0, KV_EFFECT_NORMAL), 1);
  ASSERT_EQ(KV_SetCallBack(s.handle, 0, 1, &SelfDestroy::Callback, &s), 1);
  TestFrame frame = MakeFrame(KV_PIXEL_FORMAT_RGB24, 32, 16, 0);
  ASSERT_EQ(KV_UpdateFrameData(s.handle, frame.bytes.data(), 32, 16, nullptr), 1);
  EXPECT_EQ(KV_Display(s.handle, 0, window.Handle()), 1);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(s.destroyed, 0) << "destroyed from inside its own draw";
  EXPECT_EQ(KV_Display(s.handle, 0, window.Handle()), 1) << "the port draws on";
  ASSERT_EQ(KV_SetCallBack(s.handle, 0, 1, nullptr, nullptr), 1);
  EXPECT_EQ(KV_DestroyHandle(s.handle), 1);
  EXPECT_EQ(KV_Display(s.handle, 0, window.Handle()), 0);
}

// The renderers of live sub-ports were made for the port's format: another format is refused
// while any is live (a Mono8 frame read as RGB24 is read past its end). Once the only sub-port
// is deleted, the port takes the new format and a new sub-port draws by it.
TEST(RenderLifecycle, AnotherFormatWhileSubPortsAreLiveIsRefused) {
  XTestWindow window(32, 16), second(32, 16);
  Port port(KV_PIXEL_FORMAT_RGB24);
  Capture capture, mono;
  ASSERT_EQ(port.Add(window, 0, capture, 32, 16), 1);
  TestFrame rgb = MakeFrame(KV_PIXEL_FORMAT_RGB24, 32, 16, 0);
  ASSERT_EQ(port.Upload(rgb), 1);
  ASSERT_EQ(port.Show(window, 0), 1);

  EXPECT_EQ(KV_Init(port.Handle(), KV_PIXEL_FORMAT_MONO8, KV_RENDER_ENGINE_OPENGL, 0), 0);
  EXPECT_EQ(HR_Init(port.Handle(), KV_PIXEL_FORMAT_YV12, KV_RENDER_ENGINE_OPENGL), 0);
  EXPECT_EQ(KV_Init(port.Handle(), KV_PIXEL_FORMAT_RGB24, KV_RENDER_ENGINE_OPENGL, 0), 1) << "the same format";
  TestFrame rgb2 = MakeFrame(KV_PIXEL_FORMAT_RGB24, 32, 16, 1);
  ASSERT_EQ(port.Upload(rgb2), 1);
  ASSERT_EQ(port.Show(window, 0), 1);
  EXPECT_TRUE(Matches(capture, rgb2, 0, 0, 32, 16)) << "still drawn as RGB24";

  ASSERT_EQ(KV_DelSubPort(port.Handle(), 0), 1);
  ASSERT_EQ(KV_Init(port.Handle(), KV_PIXEL_FORMAT_MONO8, KV_RENDER_ENGINE_OPENGL, 0), 1);
  ASSERT_EQ(port.Add(second, 1, mono, 32, 16), 1);
  TestFrame gray = MakeFrame(KV_PIXEL_FORMAT_MONO8, 32, 16, 2);
  ASSERT_EQ(port.Upload(gray), 1);
  ASSERT_EQ(port.Show(second, 1), 1);
  EXPECT_TRUE(Matches(mono, gray, 0, 0, 32, 16));
}

// The GL's largest texture side, asked inside a draw callback (where a context is current).
int MaxTextureSize() {
  struct Ask {
    GLint size = 0;
    static void Callback(void* user, unsigned int, unsigned int, void*, unsigned int, unsigned int) {
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &static_cast<Ask*>(user)->size);
    }
  } ask;
  XTestWindow window(8, 8);
  Port port(KV_PIXEL_FORMAT_MONO8);
  if (KV_AddSubPort(port.Handle(), window.Handle(), 0, KV_EFFECT_NORMAL) != 1 ||
      KV_SetCallBack(port.Handle(), 0, 1, &Ask::Callback, &ask) != 1)
    return 0;
  std::vector<uint8_t> frame(64, 100);
  if (KV_UpdateFrameData(port.Handle(), frame.data(), 8, 8, nullptr) != 1 ||
      KV_Display(port.Handle(), 0, window.Handle()) != 1)
    return 0;
  return ask.size;
}

// A frame of two halves, colour a before colour b (left and right, or top and bottom).
std::vector<uint8_t> Halves(tagKVPixelFormat format, unsigned int w, unsigned int h, bool leftRight, Rgb a, Rgb b) {
  const size_t n = static_cast<size_t>(w) * h;
  const unsigned int bytes = format == KV_PIXEL_FORMAT_RGB24 ? 3 : format == KV_PIXEL_FORMAT_RGBA ? 4 : 1;
  std::vector<uint8_t> frame(n * bytes, 0);
  for (unsigned int y = 0; y < h; ++y)
    for (unsigned int x = 0; x < w; ++x) {
      const Rgb& c = (leftRight ? x < w / 2 : y < h / 2) ? a : b;
      uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * bytes];
      const uint8_t rgba[4] = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
      for (unsigned int k = 0; k < bytes; ++k) p[k] = bytes == 1 ? uint8_t(c.r) : rgba[k];
    }
  if (format == KV_PIXEL_FORMAT_YV12) frame.resize(n + 2 * (w / 2) * (h / 2), 128);  // grey chroma
  return frame;
}

// A frame the GL cannot hold as one texture (a long line-scan frame) is drawn thinned to fit,
// never reported drawn while the previous frame stays on screen. The window shows the new
// frame's two halves where they belong; a frame that fits is drawn pixel for pixel again.
TEST(RenderLimits, FrameBeyondTheTextureLimitIsDrawnReduced) {
  const int max = MaxTextureSize();
  ASSERT_GT(max, 0);
  const unsigned int over = static_cast<unsigned int>(max) + 2;  // even, for the chroma planes
  struct Case {
    const char* name;
    tagKVPixelFormat format;
    unsigned int width, height;
    Rgb a, b;  // grey formats take r
  };
  const Rgb red{220, 40, 40}, blue{40, 40, 220}, light{200, 200, 200}, dark{60, 60, 60};
  const Case cases[] = {
      {"Rgb24 wide", KV_PIXEL_FORMAT_RGB24, over, 1, red, blue},
      {"Rgb24 tall", KV_PIXEL_FORMAT_RGB24, 64, over, red, blue},
      {"Rgb24 both", KV_PIXEL_FORMAT_RGB24, over, over / 64, red, blue},
      {"Rgba wide", KV_PIXEL_FORMAT_RGBA, over, 1, red, blue},
      {"Mono8 wide", KV_PIXEL_FORMAT_MONO8, over, 2, light, dark},
      {"Mono8 tall", KV_PIXEL_FORMAT_MONO8, 64, over, light, dark},
      {"Yv12 wide", KV_PIXEL_FORMAT_YV12, over, 2, light, dark},
  };
  XTestWindow window(64, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Port port(c.format);
    Capture capture;
    ASSERT_EQ(port.Add(window, 0, capture, 64, 32), 1);
    TestFrame fits = MakeFrame(c.format, 64, 32, 0);
    ASSERT_EQ(port.Upload(fits), 1);
    ASSERT_EQ(port.Show(window, 0), 1);

    const bool leftRight = c.width > c.height;
    std::vector<uint8_t> big = Halves(c.format, c.width, c.height, leftRight, c.a, c.b);
    ASSERT_EQ(KV_UpdateFrameData(port.Handle(), big.data(), c.width, c.height, nullptr), 1);
    ASSERT_EQ(port.Show(window, 0), 1);
    ASSERT_EQ(capture.calls, 2);
    int bad = 0;
    std::string report;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        const int along = leftRight ? x * 32 / 64 : y;  // position on the 0..31 scale
        if (along >= 13 && along <= 18) continue;      // the seam between the halves
        Rgb want = along < 16 ? c.a : c.b;
        if (c.format == KV_PIXEL_FORMAT_MONO8) want = Rgb{want.r, want.r, want.r};
        if (c.format == KV_PIXEL_FORMAT_YV12) want = Bt601(want.r, 128, 128);
        const Rgb got = capture.At(x, y);
        if (std::abs(got.r - want.r) > 4 || std::abs(got.g - want.g) > 4 || std::abs(got.b - want.b) > 4) {
          if (++bad <= 3)
            report += " (" + std::to_string(x) + "," + std::to_string(y) + ") got " + std::to_string(got.r) + "," +
                      std::to_string(got.g) + "," + std::to_string(got.b) + ";";
        }
      }
    EXPECT_EQ(bad, 0) << report;

    TestFrame next = MakeFrame(c.format, 64, 32, 2);
    ASSERT_EQ(port.Upload(next), 1);
    ASSERT_EQ(port.Show(window, 0), 1);
    EXPECT_TRUE(Matches(capture, next, 0, 0, 64, 32));
  }
}

TEST(RenderLifecycle, SubPort31IsTheLast) {
  XTestWindow window(8, 8);
  Port port(KV_PIXEL_FORMAT_MONO8);
  EXPECT_EQ(KV_AddSubPort(port.Handle(), window.Handle(), 32, KV_EFFECT_NORMAL), 0);
  EXPECT_EQ(KV_AddSubPort(port.Handle(), window.Handle(), 31, KV_EFFECT_NORMAL), 1);
  std::vector<uint8_t> frame(64, 200);
  EXPECT_EQ(KV_UpdateFrameData(port.Handle(), frame.data(), 8, 8, nullptr), 1);
  EXPECT_EQ(KV_Display(port.Handle(), 31, window.Handle()), 1);
}

TEST(RenderWindow, SizeIsCachedUntilAChangeIsAnnounced) {
  XTestWindow window(40, 30);
  Port port(KV_PIXEL_FORMAT_RGB24);
  Capture capture;
  ASSERT_EQ(port.Add(window, 0, capture, 40, 30), 1);
  int w = 0, h = 0;
  ASSERT_EQ(KV_GetWndResolution(port.Handle(), window.Handle(), &w, &h), 1);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  window.Resize(50, 20);
  ASSERT_EQ(KV_GetWndResolution(port.Handle(), window.Handle(), &w, &h), 1);
  EXPECT_EQ(w, 40) << "not asked again before the change is announced";
  ASSERT_EQ(KV_WndResolutionChange(port.Handle(), 0), 1);
  ASSERT_EQ(KV_GetWndResolution(port.Handle(), window.Handle(), &w, &h), 1);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 20);
  XTestWindow unknown(8, 8);
  EXPECT_EQ(KV_GetWndResolution(port.Handle(), unknown.Handle(), &w, &h), 0);
}

// X errors come back as failed calls; the process goes on.
TEST(RenderWindow, BadOrVanishedWindowFailsTheCall) {
  Port port(KV_PIXEL_FORMAT_RGB24);
  EXPECT_EQ(KV_AddSubPort(port.Handle(), reinterpret_cast<void*>(uintptr_t{0x7ffff1}), 0, KV_EFFECT_NORMAL), 0);

  XTestWindow window(16, 16);
  Capture capture;
  ASSERT_EQ(port.Add(window, 1, capture, 16, 16), 1);
  TestFrame frame = MakeFrame(KV_PIXEL_FORMAT_RGB24, 16, 16, 0);
  ASSERT_EQ(port.Upload(frame), 1);
  ASSERT_EQ(port.Show(window, 1), 1);
  void* gone = window.Handle();
  window.Destroy();
  EXPECT_EQ(port.Upload(frame), 0);
  EXPECT_EQ(KV_Display(port.Handle(), 1, gone), 0);

  // Gone between upload and display, then uploads and draws go on: what they
  // answer depends on when the server notices, but the process goes on.
  XTestWindow later(16, 16);
  Capture laterCapture;
  ASSERT_EQ(port.Add(later, 2, laterCapture, 16, 16), 1);
  port.Upload(frame);
  void* laterGone = later.Handle();
  later.Destroy();
  for (int i = 0; i < 3; ++i) {
    KV_Display(port.Handle(), 2, laterGone);
    port.Upload(frame);
  }
}

// Each fisheye program compiles and draws the image centre where its geometry
// puts the view centre: a bright block in the middle of a dark YV12 frame.
TEST(RenderFisheye, EachProgramDrawsTheCentreWhereItsGeometrySays) {
  struct Case {
    tagKVDisplayEffect effect;
    int x, y;  // window point (64 x 64) that shows the image centre
  };
  const Case cases[] = {
      {KV_EFFECT_PTZ_CEILING, 32, 32}, {KV_EFFECT_PTZ_FLOOR, 32, 32}, {KV_EFFECT_PTZ_WALL, 32, 32},
      {KV_EFFECT_360_CEILING, 32, 63}, {KV_EFFECT_180_CEILING, 32, 31}, {KV_EFFECT_360_FLOOR, 32, 0},
      {KV_EFFECT_180_FLOOR, 32, 32},   {KV_EFFECT_360_WALL, 32, 32},   {KV_EFFECT_120_WALL, 32, 32},
  };
  std::vector<uint8_t> frame(64 * 64 * 3 / 2, 128);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) frame[y * 64 + x] = (std::abs(x - 32) < 10 && std::abs(y - 32) < 10) ? 200 : 30;
  const int bright = Bt601(200, 128, 128).g, dark = Bt601(30, 128, 128).g;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    XTestWindow window(64, 64);
    Port port(KV_PIXEL_FORMAT_YV12);
    Capture capture;
    ASSERT_EQ(port.Add(window, 0, capture, 64, 64, c.effect), 1);
    ASSERT_EQ(KV_UpdateFrameData(port.Handle(), frame.data(), 64, 64, nullptr), 1);
    ASSERT_EQ(port.Show(window, 0), 1);
    const Rgb p = capture.At(c.x, c.y);
    EXPECT_NEAR(p.g, bright, 3);
    EXPECT_NE(p.g, dark);
  }

  // No program exists for effect 9: its frames fail.
  XTestWindow window(8, 8);
  Port port(KV_PIXEL_FORMAT_YV12);
  ASSERT_EQ(KV_AddSubPort(port.Handle(), window.Handle(), 0, KV_EFFECT_NONE), 1);
  EXPECT_EQ(KV_UpdateFrameData(port.Handle(), frame.data(), 8, 8, nullptr), 0);
}

// Where each fisheye program samples, checked at a grid of window points
// against the mapping worked out independently here. The frame's chroma
// encodes the texel position (U the column, V the row, luma constant), so the
// drawn colour tells which texel a fragment read.
namespace fisheye_ref {

struct Params {
  double x1, x2, y1, y2, zoom, hc, hs, vc, vs;
};

// Point (s', t') of the circle's box for a view coordinate (s, t); false for no sample.
bool Map(tagKVDisplayEffect effect, const Params& k, double s, double t, double* so, double* to) {
  const double z = k.zoom;
  switch (effect) {
    case KV_EFFECT_PTZ_CEILING:
    case KV_EFFECT_PTZ_FLOOR: {
      const double a = s - 0.5, b = effect == KV_EFFECT_PTZ_CEILING ? 0.5 - t : t - 0.5;
      const double b1 = b * k.vc + z * k.vs, c = z * k.vc - b * k.vs;
      const double d = std::sqrt(a * a + b1 * b1 + c * c), p = 0.5 * a / d, q = 0.5 * b1 / d;
      *so = p * k.hc - q * k.hs + 0.5;
      *to = effect == KV_EFFECT_PTZ_CEILING ? 0.5 - (p * k.hs + q * k.hc) : p * k.hs + q * k.hc + 0.5;
      return true;
    }
    case KV_EFFECT_PTZ_WALL: {
      const double a = s - 0.5, b = t - 0.5;
      const double b1 = b * k.vc + z * k.vs, c = z * k.vc - b * k.vs;
      const double a2 = a * k.hc + c * k.hs, c2 = c * k.hc - a * k.hs;
      const double d = std::sqrt(a2 * a2 + b1 * b1 + c2 * c2) + c2;
      *so = 0.5 * a2 / d + 0.5;
      *to = 0.5 * b1 / d + 0.5;
      return true;
    }
    case KV_EFFECT_360_CEILING:
    case KV_EFFECT_360_FLOOR:
    case KV_EFFECT_180_CEILING:
    case KV_EFFECT_180_FLOOR: {
      double rho, theta;
      if (effect == KV_EFFECT_360_CEILING || effect == KV_EFFECT_360_FLOOR) {
        const double tt = effect == KV_EFFECT_360_CEILING ? t : 1.0 - t;
        rho = 0.5 - tt / 2;
        theta = 1.57 - 6.28 * s + z;
      } else {
        double t1;
        if (effect == KV_EFFECT_180_CEILING)
          t1 = t <= 0.5 ? t : 1.5 - t;
        else
          t1 = t < 0.5 ? 0.5 - t : t;
        rho = 0.5 - t1;
        theta = 1.57 - 3.14 * s + z;
      }
      *so = rho * std::cos(theta) + 0.5;
      *to = rho * std::sin(theta) + 0.5;
      return true;
    }
    case KV_EFFECT_360_WALL:
    case KV_EFFECT_120_WALL: {
      const double gy = k.y2 - k.y1, cx = (k.x1 + k.x2) / 2, cy = (k.y1 + k.y2) / 2;
      const double R = std::sqrt(cx * cy), dt = (t - cy) / gy;
      if (R * R - dt * dt < 0) return false;
      const double w = (cx - s) * std::sqrt(R * R - dt * dt) / R;
      *so = cx - w;
      *to = cy - (cy - t) / gy;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace fisheye_ref

TEST(RenderFisheye, EachProgramSamplesWhereItsMappingSays) {
  constexpr int kSize = 64, kChroma = 32;
  std::vector<uint8_t> frame(kSize * kSize * 3 / 2, 128);
  uint8_t* v = frame.data() + kSize * kSize;  // YV12: V plane first, then U
  uint8_t* u = v + kChroma * kChroma;
  for (int y = 0; y < kChroma; ++y)
    for (int x = 0; x < kChroma; ++x) {
      u[y * kChroma + x] = static_cast<uint8_t>(96 + 2 * x);
      v[y * kChroma + x] = static_cast<uint8_t>(96 + 2 * y);
    }
  const double yPrime = 1.1643 * (128 / 255.0 - 0.0625);

  struct Case {
    tagKVDisplayEffect effect;
    bool clip;
  };
  const Case cases[] = {{KV_EFFECT_PTZ_CEILING, true}, {KV_EFFECT_PTZ_FLOOR, true},   {KV_EFFECT_PTZ_WALL, true},
                        {KV_EFFECT_360_CEILING, true}, {KV_EFFECT_180_CEILING, true}, {KV_EFFECT_360_FLOOR, true},
                        {KV_EFFECT_180_FLOOR, true},   {KV_EFFECT_360_WALL, true},    {KV_EFFECT_120_WALL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    XTestWindow window(kSize, kSize);
    Port port(KV_PIXEL_FORMAT_YV12);
    Capture capture;
    ASSERT_EQ(port.Add(window, 0, capture, kSize, kSize, c.effect), 1);
    ASSERT_EQ(HR_AddSubPort(port.Handle(), 0, c.effect), 1);

    const bool wall = c.effect == KV_EFFECT_360_WALL || c.effect == KV_EFFECT_120_WALL;
    fisheye_ref::Params k{0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0};
    if (!wall) {
      k.x1 = 0.05, k.x2 = 0.95, k.y1 = 0.02, k.y2 = 0.98;
      ASSERT_EQ(HR_FEC_UpDateCircyeParam(port.Handle(), 0, k.x1, k.x2, k.y1, k.y2), 1);
    }
    if (c.effect <= KV_EFFECT_PTZ_WALL) {
      // A wide view turned well off the axis, so that every term of the mapping shows.
      const float px = c.effect == KV_EFFECT_PTZ_WALL ? 0.75f : 0.62f, py = c.effect == KV_EFFECT_PTZ_WALL ? 0.55f : 0.41f;
      ASSERT_EQ(HR_FEC_UpDatePTZPosition(port.Handle(), 0, px, py), 1);
      ASSERT_EQ(HR_FEC_UpDateRangeParam(port.Handle(), 0, 0.05f), 1);
      k.zoom = 7.0f * 0.05f + 1.0f;
      // The angles this position stands for, as the geometry works them out.
      if (c.effect == KV_EFFECT_PTZ_WALL) {
        const double phi = std::asin((py - 0.5) / 0.5), th = std::asin((px - 0.5) / 0.5 / std::cos(phi));
        k.vc = std::cos(phi), k.vs = std::sin(phi), k.hc = std::cos(th), k.hs = std::sin(th);
      } else {
        const double r = std::hypot(px - 0.5, py - 0.5);
        k.hc = (c.effect == KV_EFFECT_PTZ_CEILING ? 0.5 - py : py - 0.5) / r;
        k.hs = (0.5 - px) / r;
        k.vc = std::sqrt(0.25 - r * r) / 0.5;
        k.vs = r / 0.5;
      }
    } else if (!wall) {
      ASSERT_EQ(HR_FEC_UpDateWideScanAngle(port.Handle(), 0, 0.3f), 1);
      k.zoom = c.effect >= KV_EFFECT_360_FLOOR ? 0.3 : -0.3;
    }
    if (c.effect == KV_EFFECT_120_WALL) k.y1 = -0.75, k.y2 = 1.75;

    ASSERT_EQ(KV_UpdateFrameData(port.Handle(), frame.data(), kSize, kSize, nullptr), 1);
    ASSERT_EQ(port.Show(window, 0), 1);

    int checked = 0, bad = 0;
    std::string report;
    for (int py = 1; py < kSize; py += 3)
      for (int px = 1; px < kSize; px += 3) {
        double so, to;
        const double s = (px + 0.5) / kSize, t = (py + 0.5) / kSize;
        if (!fisheye_ref::Map(c.effect, k, s, t, &so, &to)) continue;
        const double S = k.x1 + (k.x2 - k.x1) * so, T = k.y1 + (k.y2 - k.y1) * to;
        const Rgb got = capture.At(px, py);
        const double margin = 0.02;
        if (c.clip && (S < -margin || S > 1 + margin || T < -margin || T > 1 + margin)) {
          ++checked;
          if (got.r > 1 || got.g > 1 || got.b > 1) ++bad;
          continue;
        }
        if (S < margin || S > 1 - margin || T < margin || T > 1 - margin) continue;
        const double U = ((got.b / 255.0 - yPrime) / 2.017 + 0.5) * 255.0;
        const double V = ((got.r / 255.0 - yPrime) / 1.5958 + 0.5) * 255.0;
        const int tx = static_cast<int>(std::lround((U - 96) / 2)), ty = static_cast<int>(std::lround((V - 96) / 2));
        const int ex = static_cast<int>(std::floor(S * kChroma)), ey = static_cast<int>(std::floor(T * kChroma));
        ++checked;
        if (std::abs(tx - ex) > 1 || std::abs(ty - ey) > 1) {
          if (++bad <= 4)
            report += " (" + std::to_string(px) + "," + std::to_string(py) + ") read " + std::to_string(tx) + "," +
                      std::to_string(ty) + " want " + std::to_string(ex) + "," + std::to_string(ey) + ";";
        }
      }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(bad, 0) << report;
  }
}

// Two callers on two threads, each with its own port and window: every
// context is released before the call returns, so none is left current on
// the other thread.
TEST(RenderThreads, TwoPortsOnTwoThreads) {
  XTestWindow first(32, 16), second(32, 16);
  int drawn[2] = {0, 0};
  auto run = [](XTestWindow* window, tagKVPixelFormat format, int* count) {
    Port port(format);
    Capture capture;
    if (port.Add(*window, 0, capture, 32, 16) != 1) return;
    TestFrame frame = MakeFrame(format, 32, 16, 0);
    for (int i = 0; i < 20; ++i) *count += port.Upload(frame) == 1 && port.Show(*window, 0) == 1;
  };
  std::thread a(run, &first, KV_PIXEL_FORMAT_RGB24, &drawn[0]);
  std::thread b(run, &second, KV_PIXEL_FORMAT_YV12, &drawn[1]);
  a.join();
  b.join();
  EXPECT_EQ(drawn[0], 20);
  EXPECT_EQ(drawn[1], 20);
}

}  // namespace
