// Throughput of the image-processing library on 2448 x 2048 frames, with
// OpenCV's single-thread Bayer conversions and swscale's own Bayer input on
// the same frames for comparison. Prints the best of several runs; the
// kernels and OpenCV take turns so the ratios hold on a loaded machine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#ifdef LM_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "LmImaging.h"

namespace {

constexpr int kW = 2448, kH = 2048, kN = kW * kH;

// Best time of each run over several rounds. The runs take turns within a
// round, so a change of load on a shared machine reaches every side of a
// comparison alike.
std::vector<double> bestMsTogether(const std::vector<std::function<void()>>& runs, int reps = 12) {
  for (const auto& run : runs) run();  // warm-up: buffers, contexts, page faults
  std::vector<double> best(runs.size(), 1e30);
  for (int i = 0; i < reps; ++i)
    for (size_t k = 0; k < runs.size(); ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      runs[k]();
      const auto t1 = std::chrono::steady_clock::now();
      best[k] = std::min(best[k], std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  return best;
}

double bestMs(const std::function<void()>& run, int reps = 12) { return bestMsTogether({run}, reps)[0]; }

void report(const char* name, double ms, double bytesMoved = 0) {
  if (bytesMoved > 0)
    std::printf("%-48s %8.2f ms  %6.2f GB/s\n", name, ms, bytesMoved / (ms * 1e6));
  else
    std::printf("%-48s %8.2f ms\n", name, ms);
}

void ratio(const char* name, double ours, double theirs) {
  std::printf("  ratio %-40s %6.2f  (%s)\n", name, ours / theirs, ours <= theirs ? "ours faster" : "ours slower");
}

// A camera-like frame: smooth scene with sensor noise.
std::vector<int> scene(int maxValue) {
  std::mt19937 rng(42);
  std::normal_distribution<double> noise(0.0, maxValue / 100.0);
  std::vector<int> v(kN);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double base = 0.5 + 0.25 * std::sin(x / 97.0) * std::cos(y / 53.0) + ((x / 256 + y / 256) % 2 ? 0.2 : -0.2);
      v[y * kW + x] = std::clamp(static_cast<int>(base * maxValue + noise(rng)), 0, maxValue);
    }
  return v;
}

uint32_t convert(void* h, int src, std::vector<uint8_t>& in, int dst, std::vector<uint8_t>& out) {
  _LM_PIXEL_CONVERT_PARAM_ p{};
  p.nWidth = kW;
  p.nHeight = kH;
  p.enSrcPixelType = static_cast<_LM_PIXEL_TYPE_>(src);
  p.pSrcData = in.data();
  p.nSrcDataLen = static_cast<uint32_t>(in.size());
  p.enDstPixelType = static_cast<_LM_PIXEL_TYPE_>(dst);
  p.pDstBuffer = out.data();
  p.nDstBufferSize = static_cast<uint32_t>(out.size());
  return LM_MP_ConvertPixelType(h, &p);
}

double swscaleMs(AVPixelFormat from, const void* src, int srcStride, AVPixelFormat to, uint8_t* dst) {
  SwsContext* c = sws_getContext(kW, kH, from, kW, kH, to, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!c) return -1;
  const uint8_t* sp[4] = {static_cast<const uint8_t*>(src), nullptr, nullptr, nullptr};
  int ss[4] = {srcStride, 0, 0, 0};
  uint8_t* dp[4] = {dst, nullptr, nullptr, nullptr};
  int ds[4] = {3 * kW, 0, 0, 0};
  const double ms = bestMs([&] { sws_scale(c, sp, ss, 0, kH, dp, ds); });
  sws_freeContext(c);
  return ms;
}

}  // namespace

int main() {
  std::printf("frames %d x %d, one thread\n\n", kW, kH);
  const auto v8 = scene(255), v12 = scene(4095);
  std::vector<uint8_t> rg8(v8.begin(), v8.end());
  std::vector<uint16_t> rg12(v12.begin(), v12.end());
  std::vector<uint8_t> rg12bytes(2 * kN);
  std::memcpy(rg12bytes.data(), rg12.data(), rg12bytes.size());
  std::vector<uint8_t> rgb(3 * kN), rgba(4 * kN), mono8(kN);
  std::vector<uint8_t> scratch(6 * static_cast<size_t>(kN) + 256);

  // Demosaic kernels (phase 2 = R G / G B), timed in turns with OpenCV's
  // conversions of the same frames where OpenCV is present.
  std::vector<std::function<void()>> runs8 = {
      [&] { LMBCFA_Bilinear_RGB_08U(rg8.data(), kW, kH, 2, rgb.data(), 255, scratch.data()); },
      [&] { LMBCFA_Hamilton_RGB_08U(rg8.data(), kW, kH, 2, rgb.data(), 255, scratch.data()); }};
  std::vector<std::function<void()>> runs12 = {
      [&] { LMBCFA_Bilinear_RGB_16U(rg12.data(), kW, kH, 2, rgb.data(), 4095, 12, scratch.data()); },
      [&] { LMBCFA_Hamilton_RGB_16U(rg12.data(), kW, kH, 2, rgb.data(), 4095, 12, scratch.data()); }};
#ifdef LM_BENCH_OPENCV
  cv::setNumThreads(1);
  cv::Mat m8(kH, kW, CV_8UC1, rg8.data()), m16(kH, kW, CV_16UC1, rg12.data());
  cv::Mat o8, o16;
  runs8.push_back([&] { cv::cvtColor(m8, o8, cv::COLOR_BayerRG2RGB); });
  runs8.push_back([&] { cv::cvtColor(m8, o8, cv::COLOR_BayerRG2RGB_EA); });
  runs12.push_back([&] { cv::cvtColor(m16, o16, cv::COLOR_BayerRG2RGB); });
  runs12.push_back([&] { cv::cvtColor(m16, o16, cv::COLOR_BayerRG2RGB_EA); });
#endif
  const std::vector<double> t8 = bestMsTogether(runs8, 20), t12 = bestMsTogether(runs12, 20);
  const double bil8 = t8[0], ham8 = t8[1], bil12 = t12[0], ham12 = t12[1];
  report("bilinear RG8 -> RGB24 (kernel)", bil8);
  report("Hamilton-Adams RG8 -> RGB24 (kernel)", ham8);
  report("bilinear RG12 -> RGB24 (kernel)", bil12);
  report("Hamilton-Adams RG12 -> RGB24 (kernel)", ham12);

  void* h = LM_MP_CreateHandle();
  const double cvtRg12Rgba = bestMs([&] { convert(h, LM_PIXEL_BAYRG12, rg12bytes, LM_PIXEL_RGBA32, rgba); });
  const double cvtRg12Rgb = bestMs([&] { convert(h, LM_PIXEL_BAYRG12, rg12bytes, LM_PIXEL_RGB24, rgba); });
  const double cvtRg8Rgb = bestMs([&] { convert(h, LM_PIXEL_BAYRG8, rg8, LM_PIXEL_RGB24, rgba); });
  report("LM_MP RG12 -> RGBA32 (Hamilton-Adams)", cvtRg12Rgba);
  report("LM_MP RG12 -> RGB24 (Hamilton-Adams)", cvtRg12Rgb);
  report("LM_MP RG8 -> RGB24 (swscale Bayer)", cvtRg8Rgb);

  // Unpacking and reductions: memory-bound passes.
  std::vector<uint8_t> mono12p(kN * 3 / 2);
  for (size_t i = 0; i < mono12p.size(); ++i) mono12p[i] = static_cast<uint8_t>(i * 7);
  const double unpack = bestMs([&] { convert(h, LM_PIXEL_MONO12_PACKED, mono12p, LM_PIXEL_MONO8, mono8); });
  report("LM_MP Mono12 packed -> Mono8", unpack, 2.5 * kN);
  std::vector<uint8_t> rg12p(kN * 3 / 2, 0x5A), rg12out(2 * kN);
  const double unpack12 = bestMs([&] { convert(h, LM_PIXEL_BAYRG12_PACKED, rg12p, LM_PIXEL_BAYRG12, rg12out); });
  report("LM_MP RG12 packed -> RG12", unpack12, 3.5 * kN);
  const double memcpyMs = bestMs([&] { std::memcpy(rg12out.data(), rgba.data(), rg12out.size()); });
  report("memcpy of 2 bytes per pixel (reference)", memcpyMs, 4.0 * kN);

  std::vector<uint8_t> yuv(2 * kN);
  for (size_t i = 0; i < yuv.size(); ++i) yuv[i] = static_cast<uint8_t>(v8[i / 2] ^ (i & 1 ? 0x40 : 0));
  report("LM_MP YUV422 (YUYV) -> RGB24", bestMs([&] { convert(h, LM_PIXEL_YUV422_YUYV, yuv, LM_PIXEL_RGB24, rgb); }));

  // Saving.
  std::vector<uint8_t> frame(3 * kN), out(4 * static_cast<size_t>(kN) + 4096);
  convert(h, LM_PIXEL_BAYRG8, rg8, LM_PIXEL_RGB24, frame);
  auto save = [&](uint32_t type) {
    _LM_IMG_CONVERT_PARAM_ p{};
    p.enInputPixelType = LM_PIXEL_RGB24;
    p.pInputData = frame.data();
    p.nInputDataLen = static_cast<uint32_t>(frame.size());
    p.nWidth = kW;
    p.nHeight = kH;
    p.enImageType = type;
    p.pOutputBuffer = out.data();
    p.nOutputBufferSize = static_cast<uint32_t>(out.size());
    p.nJpgQuality = 90;
    LM_MP_SaveImage(h, &p);
  };
  report("LM_MP_SaveImage RGB24 -> BMP", bestMs([&] { save(LM_MP_IMAGE_BMP); }));
  report("LM_MP_SaveImage RGB24 -> JPEG q90", bestMs([&] { save(LM_MP_IMAGE_JPEG); }, 4));
  LM_MP_DestroyHandle(h);

  std::printf("\nswscale's own Bayer input\n");
  const double sws8 = swscaleMs(AV_PIX_FMT_BAYER_RGGB8, rg8.data(), kW, AV_PIX_FMT_RGB24, rgb.data());
  const double sws16 = swscaleMs(AV_PIX_FMT_BAYER_RGGB16LE, rg12.data(), 2 * kW, AV_PIX_FMT_RGB24, rgb.data());
  report("swscale bayer_rggb8 -> rgb24", sws8);
  report("swscale bayer_rggb16le -> rgb24", sws16);
  ratio("bilinear RG8 / swscale", bil8, sws8);
  ratio("Hamilton-Adams RG12 / swscale 16-bit", ham12, sws16);

#ifdef LM_BENCH_OPENCV
  std::printf("\nOpenCV cvtColor, one thread (timed in turns with the kernels above)\n");
  const double cvBil8 = t8[2], cvEa8 = t8[3], cvBil16 = t12[2], cvEa16 = t12[3];
  const double cvVng8 = bestMs([&] { cv::cvtColor(m8, o8, cv::COLOR_BayerRG2RGB_VNG); }, 3);
  report("OpenCV Bayer 8 -> RGB bilinear", cvBil8);
  report("OpenCV Bayer 8 -> RGB edge-aware", cvEa8);
  report("OpenCV Bayer 8 -> RGB VNG", cvVng8);
  report("OpenCV Bayer 16 -> RGB bilinear (16-bit out)", cvBil16);
  report("OpenCV Bayer 16 -> RGB edge-aware (16-bit out)", cvEa16);
  ratio("bilinear RG8 / OpenCV bilinear 8", bil8, cvBil8);
  ratio("Hamilton-Adams RG8 / OpenCV bilinear 8", ham8, cvBil8);
  ratio("Hamilton-Adams RG8 / OpenCV edge-aware 8", ham8, cvEa8);
  ratio("bilinear RG12 / OpenCV bilinear 16", bil12, cvBil16);
  ratio("Hamilton-Adams RG12 / OpenCV bilinear 16", ham12, cvBil16);
#else
  std::printf("\nOpenCV not found: no OpenCV comparison\n");
#endif
  return 0;
}
