// Frames per second of the render library's display path (KV_UpdateFrameData + KV_Display) of
// 1920 x 1080 frames beside a reference loop of plain OpenGL in the same window with the same
// kind of GLX context: one texture per plane made once, glTexSubImage2D of the frame, one
// textured quad, swap. Both take turns in interleaved rounds; each line gives the median of the
// rounds and their spread, and the CPU time per frame of this process (software GL's threads
// included) and of the X server (when LM_XVFB_PID names it). Needs an X server in DISPLAY
// before start (the library connects at load): render/tests/xvfb-run-test.sh build/<dir>/bin/render_bench
#include <X11/Xlib.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "LmView.h"

namespace {

// Frame and window sizes, set by --frame and --window before any use.
int gFrameW = 1920, gFrameH = 1080;
int gWindowW = 1280, gWindowH = 720;  // a preview inside Xvfb's default screen
// --smoke sets both to 2.
int gRounds = 21, gFramesPerRound = 30;

struct Format {
  const char* name;
  tagKVPixelFormat kv;
  // Size of one whole frame buffer of this format, all planes included.
  size_t bytes;
};

// Bytes vary with index and seed, so seeds 1 and 2 give frames that differ everywhere; the i >> 11
// term shifts the pattern every 2048 bytes.
std::vector<unsigned char> Pattern(size_t bytes, int seed) {
  std::vector<unsigned char> frame(bytes);
  for (size_t i = 0; i < bytes; ++i) frame[i] = static_cast<unsigned char>(i * 31 + (i >> 11) + seed);
  return frame;
}

// The reference: the window's own visual, a GLX 1.3 context as the library makes it.
class Reference {
 public:
  // Picks an FB config whose visual is the window's own, so the context can draw into that window,
  // and makes textures once with no data at frame size; any failure leaves Ok false.
  Reference(Display* d, Window w, tagKVPixelFormat format) : m_d(d), m_w(w), m_format(format) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    const VisualID visual = XVisualIDFromVisual(a.visual);
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                              None};
    int n = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d, DefaultScreen(d), attributes, &n);
    // Stops at the first config whose visual matches.
    for (int i = 0; i < n && !m_ctx; ++i) {
      int id = 0;
      if (glXGetFBConfigAttrib(d, configs[i], GLX_VISUAL_ID, &id) == Success && static_cast<VisualID>(id) == visual)
        m_ctx = glXCreateNewContext(d, configs[i], GLX_RGBA_TYPE, nullptr, True);
    }
    if (configs) XFree(configs);
    // Without a context, or when it cannot be made current, the constructor returns with m_ok
    // false and no textures.
    if (!m_ctx || !Begin()) return;
    // I420 has three planes: full-size Y, then U and V at half width and half height.
    const bool planar = format == KV_PIXEL_FORMAT_I420;
    m_planes = planar ? 3 : 1;
    glGenTextures(m_planes, m_tex);
    for (int i = 0; i < m_planes; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, m_tex[i]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      // Chroma planes are half in each dimension: 1920x1080 gives 960x540.
      const int div = i ? 2 : 1;
      // Layout serves both as internal format and as upload format, so no conversion is asked of
      // GL.
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(Layout()), gFrameW / div, gFrameH / div, 0, Layout(),
                   GL_UNSIGNED_BYTE, nullptr);
    }
    // Alignment 1 lets rows whose byte length is not a multiple of 4 upload unpadded, e.g.
    // 1001-pixel RGB rows of 3003 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (planar) BuildProgram();
    glViewport(0, 0, gWindowW, gWindowH);
    // Any GL error during setup leaves Ok false.
    m_ok = glGetError() == GL_NO_ERROR;
    // Released so the library's own context can be current during its rounds.
    End();
  }
  // The context is made current again because textures and program can only be deleted in it.
  ~Reference() {
    if (!m_ctx) return;
    Begin();
    glDeleteTextures(m_planes, m_tex);
    if (m_program) glDeleteProgram(m_program);
    End();
    glXDestroyContext(m_d, m_ctx);
  }
  bool Ok() const { return m_ok; }
  // Binds the context to the window for both drawing and reading.
  bool Begin() { return glXMakeContextCurrent(m_d, m_w, m_w, m_ctx); }
  void End() { glXMakeContextCurrent(m_d, None, None, nullptr); }

  // Uploads every plane, draws one quad over the whole viewport and swaps; needs Begin to have
  // been called.
  void Frame(const unsigned char* data) {
    for (int i = 0; i < m_planes; ++i) {
      const int div = i ? 2 : 1;
      // U starts at W × H and V at W × H × 5/4: for 1920x1080 these are 2,073,600 and 2,592,000.
      const size_t offset = i == 0 ? 0 : static_cast<size_t>(gFrameW) * gFrameH * (i == 1 ? 4 : 5) / 4;
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, m_tex[i]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gFrameW / div, gFrameH / div, Layout(), GL_UNSIGNED_BYTE, data + offset);
    }
    glActiveTexture(GL_TEXTURE0);
    // Planar frames go through the shader; other formats use fixed-function texturing with
    // GL_REPLACE.
    if (m_program) {
      glUseProgram(m_program);
    } else {
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    // Texture t is 1 at the bottom, so the frame's first row is drawn at the top of the window.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 1); glVertex2f(-1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, -1);
    glTexCoord2f(0, 0); glVertex2f(-1, 1);
    glTexCoord2f(1, 0); glVertex2f(1, 1);
    glEnd();
    glXSwapBuffers(m_d, m_w);
  }

 private:
  // Mono8 and each I420 plane are single channel and upload as luminance.
  GLenum Layout() const {
    switch (m_format) {
      case KV_PIXEL_FORMAT_RGB24: return GL_RGB;
      case KV_PIXEL_FORMAT_RGBA: return GL_RGBA;
      default: return GL_LUMINANCE;
    }
  }
  void BuildProgram() {
    // Samples all three planes at the same coordinate; the half-size chroma textures stretch over
    // the same quad.
    static const char* kFragment =
        "uniform sampler2D y, u, v;\n"
        "void main() {\n"
        "  vec2 p = gl_TexCoord[0].st;\n"
        "  float Y = 1.1643 * (texture2D(y, p).r - 0.0625), U = texture2D(u, p).r - 0.5, V = texture2D(v, p).r - 0.5;\n"
        "  gl_FragColor = vec4(Y + 1.5958 * V, Y - 0.39173 * U - 0.81290 * V, Y + 2.017 * U, 1.0);\n"
        "}\n";
    static const char* kVertex = "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = gl_Vertex; }\n";
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &kVertex, nullptr);
    glShaderSource(fs, 1, &kFragment, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    glLinkProgram(m_program);
    // The program is made current so its uniforms can be set; samplers y, u and v read texture
    // units 0, 1 and 2, matching the planes.
    glUseProgram(m_program);
    const char* names[3] = {"y", "u", "v"};
    for (int i = 0; i < 3; ++i) glUniform1i(glGetUniformLocation(m_program, names[i]), i);
  }

  Display* m_d;
  Window m_w;
  tagKVPixelFormat m_format;
  GLXContext m_ctx = nullptr;
  GLuint m_tex[3] = {0, 0, 0};
  int m_planes = 0;
  GLuint m_program = 0;
  bool m_ok = false;
};

struct Stat {
  double median, lo, hi;
};

// Covers every thread of this process, software GL's threads included.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// User and system time of the X server from /proc (clock ticks), 0 when unknown.
double ServerCpuSeconds() {
  // The variable is read once, on the first call.
  static const char* pid = std::getenv("LM_XVFB_PID");
  if (!pid || !*pid) return 0.0;
  std::ifstream in(std::string("/proc/") + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The last ')' is used because the command name itself may contain spaces or parentheses.
  const size_t end = text.rfind(')');
  if (end == std::string::npos) return 0.0;
  // Fields after the command name: state is field 3; utime and stime are fields 14 and 15.
  const char* p = text.c_str() + end + 2;
  unsigned long long utime = 0, stime = 0;
  // Skips state, five signed fields (4 to 8) and five unsigned ones (9 to 13), then reads utime
  // and stime.
  if (std::sscanf(p, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0.0;
  // Converts clock ticks to seconds with the system's ticks per second.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Takes a copy and sorts it; needs a non-empty vector, and for an even size the median is the
// upper middle value.
Stat Summary(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // With 21 rounds the median is element 10.
  return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  // --smoke: two short rounds; --frame WxH and --window WxH: other sizes (the client's preview pane).
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      gRounds = 2, gFramesPerRound = 2;
    } else if (i + 1 < argc && (std::strcmp(argv[i], "--frame") == 0 || std::strcmp(argv[i], "--window") == 0)) {
      // The third character tells --frame ('f') from --window ('w').
      const bool frame = argv[i][2] == 'f';
      int w = 0, h = 0;
      // Each side must be from 2 to 8192.
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 2 || h < 2 || w > 8192 || h > 8192) {
        std::fprintf(stderr, "sizes are WIDTHxHEIGHT\n");
        return 2;
      }
      (frame ? gFrameW : gWindowW) = w, (frame ? gFrameH : gWindowH) = h;
    } else {
      std::fprintf(stderr, "usage: render_bench [--smoke] [--frame WxH] [--window WxH]\n");
      return 2;
    }
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display (run under render/tests/xvfb-run-test.sh)\n");
    return 1;
  }
  const Window window =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, gWindowW, gWindowH, 0, 0, 0);
  XMapWindow(d, window);
  // XSync makes the window exist on the server before GLX and the library use it.
  XSync(d, False);
  // The library takes the window ID cast to a pointer.
  void* hWnd = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
  const size_t n = static_cast<size_t>(gFrameW) * gFrameH;
  // RGB24 is 3 bytes a pixel, Mono8 1, I420 1.5, RGBA 4: a 1920x1080 I420 frame is 3,110,400
  // bytes.
  const Format formats[] = {{"RGB 24", KV_PIXEL_FORMAT_RGB24, 3 * n},
                            {"Mono 8", KV_PIXEL_FORMAT_MONO8, n},
                            {"I420", KV_PIXEL_FORMAT_I420, n * 3 / 2},
                            {"RGBA", KV_PIXEL_FORMAT_RGBA, 4 * n}};
  std::printf("frames %d x %d into a %d x %d window, %s; %d interleaved rounds of %d frames each\n", gFrameW, gFrameH,
              gWindowW, gWindowH, reinterpret_cast<const char*>(glXGetClientString(d, GLX_VENDOR)), gRounds,
              gFramesPerRound);
  std::printf("%-8s %-22s %10s %22s %8s %12s %12s\n", "format", "path", "median fps", "spread", "ratio",
              "CPU ms/frame", "X ms/frame");
  int failures = 0;
  for (const Format& f : formats) {
    // Two frames in turn, so no upload can be skipped as a repeat.
    const std::vector<unsigned char> frames[2] = {Pattern(f.bytes, 1), Pattern(f.bytes, 2)};
    // A fresh library handle and reference context per format, both drawing into the same window.
    void* port = KV_CreateHandle();
    Reference ref(d, window, f.kv);
    // The KV_ calls report success as 1.
    if (!port || KV_Init(port, f.kv, KV_RENDER_ENGINE_OPENGL, 0) != 1 || KV_AddSubPort(port, hWnd, 0, KV_EFFECT_NORMAL) != 1 ||
        !ref.Ok()) {
      std::printf("%-8s setup failed\n", f.name);
      ++failures;
      if (port) KV_DestroyHandle(port);
      continue;
    }
    // Alternates the two frames by the parity of i.
    std::function<bool(int)> library = [&](int i) {
      unsigned char* data = const_cast<unsigned char*>(frames[i & 1].data());
      return KV_UpdateFrameData(port, data, gFrameW, gFrameH, nullptr) == 1 && KV_Display(port, 0, hWnd) == 1;
    };
    std::function<bool(int)> reference = [&](int i) {
      ref.Frame(frames[i & 1].data());
      return true;
    };
    struct Cpu {
      std::vector<double> own;  // per round, ms per frame
      double server = 0.0;      // seconds over all rounds
    };
    Cpu libCpu, refCpu;
    // Times one body over gFramesPerRound frames and returns frames per second, or 0 when any
    // frame failed; glFinish and XSync make queued drawing land inside the timed span.
    auto round = [&](const std::function<bool(int)>& body, bool isRef, Cpu* cpu) {
      const double c0 = ProcessCpuSeconds(), x0 = ServerCpuSeconds();
      // The reference context is current only during its own rounds, so the library's state is
      // left alone.
      if (isRef) ref.Begin();
      const auto t0 = std::chrono::steady_clock::now();
      bool ok = true;
      for (int i = 0; i < gFramesPerRound && ok; ++i) ok = body(i);
      if (isRef) {
        glFinish();
        ref.End();
      }
      XSync(d, False);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // Warm-up rounds pass no Cpu, so their time and CPU are not kept.
      if (cpu) {
        cpu->own.push_back((ProcessCpuSeconds() - c0) * 1e3 / gFramesPerRound);
        cpu->server += ServerCpuSeconds() - x0;
      }
      // E.g. 30 frames in 0.5 s gives 60 frames/s.
      return ok ? gFramesPerRound / s : 0.0;
    };
    round(library, false, nullptr);  // warm-up: textures, programs
    round(reference, true, nullptr);
    std::vector<double> lib, refs;
    // Library and reference alternate every round, so drift hits both alike.
    for (int r = 0; r < gRounds; ++r) {
      lib.push_back(round(library, false, &libCpu));
      refs.push_back(round(reference, true, &refCpu));
    }
    const Stat a = Summary(lib), b = Summary(refs);
    // Total measured frames, used to turn the X server's summed CPU into ms per frame.
    const double shown = static_cast<double>(gRounds) * gFramesPerRound;
    // The ratio is library median over reference median: above 1 means the library path is faster.
    std::printf("%-8s %-22s %10.1f %9.1f .. %9.1f %7.2fx %12.2f %12.2f\n", f.name, "KV_ display path", a.median,
                a.lo, a.hi, a.median / b.median, Summary(libCpu.own).median, libCpu.server * 1e3 / shown);
    std::printf("%-8s %-22s %10.1f %9.1f .. %9.1f %8s %12.2f %12.2f\n", f.name, "plain OpenGL reference", b.median,
                b.lo, b.hi, "", Summary(refCpu.own).median, refCpu.server * 1e3 / shown);
    // A lowest of 0 means at least one library round had a failing frame.
    if (a.lo == 0) ++failures;
    KV_DestroyHandle(port);
  }
  XDestroyWindow(d, window);
  XCloseDisplay(d);
  return failures ? 1 : 0;
}
