// KV_UpdateFrameData + KV_Display of full-HD frames into an X11 window, and a
// plain memcpy of the same bytes as the ceiling for the upload. Needs an X
// server in DISPLAY before start (the library connects at load).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "LmView.h"

namespace {

constexpr unsigned int kWidth = 1920, kHeight = 1080;

size_t FrameBytes(tagKVPixelFormat format) {
  return static_cast<size_t>(kWidth) * kHeight * (format == KV_PIXEL_FORMAT_RGB24 ? 3 : 1);
}

std::vector<unsigned char> Pattern(size_t bytes) {
  std::vector<unsigned char> frame(bytes);
  for (size_t i = 0; i < bytes; ++i) frame[i] = static_cast<unsigned char>(i * 31 + (i >> 11));
  return frame;
}

void UploadAndDisplay(benchmark::State& state, tagKVPixelFormat format) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no X display (run under render/tests/xvfb-run-test.sh)");
    return;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
  XSync(display, False);
  void* hWnd = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
  void* port = KV_CreateHandle();
  std::vector<unsigned char> frame = Pattern(FrameBytes(format));
  if (!port || KV_Init(port, format, KV_RENDER_ENGINE_OPENGL, 0) != 1 ||
      KV_AddSubPort(port, hWnd, 0, KV_EFFECT_NORMAL) != 1) {
    state.SkipWithError("render port setup failed");
  } else {
    for (auto _ : state) {
      if (KV_UpdateFrameData(port, frame.data(), kWidth, kHeight, nullptr) != 1 || KV_Display(port, 0, hWnd) != 1) {
        state.SkipWithError("frame not drawn");
        break;
      }
    }
  }
  KV_DestroyHandle(port);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Memcpy(benchmark::State& state, tagKVPixelFormat format) {
  std::vector<unsigned char> source = Pattern(FrameBytes(format)), target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(UploadAndDisplay, Rgb24_1920x1080, KV_PIXEL_FORMAT_RGB24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Memcpy, Rgb24_1920x1080, KV_PIXEL_FORMAT_RGB24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UploadAndDisplay, Mono8_1920x1080, KV_PIXEL_FORMAT_MONO8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Memcpy, Mono8_1920x1080, KV_PIXEL_FORMAT_MONO8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
