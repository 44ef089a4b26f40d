// Throughput of the image-processing library on 2448 x 2048 frames beside OpenCV's single-thread
// conversions, swscale called directly and libjpeg-turbo compressing the same pixels. Every
// group of runs is timed in interleaved rounds (one run of each per round), so a change of load
// on a shared machine reaches every side of a comparison alike; each line gives the median of
// the rounds and their spread (lowest .. highest).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#ifdef LM_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "LmImaging.h"

namespace {

int kW = 2448, kH = 2048, kN = kW * kH;
int gRounds = 21;  // a smoke run sets fewer

struct Stat {
  double median, lo, hi;
};

struct Run {
  std::string name;
  std::function<void()> body;
};

std::vector<Stat> interleaved(const std::vector<Run>& runs, int rounds) {
  for (const auto& r : runs) r.body();  // warm-up: buffers, contexts, page faults
  std::vector<std::vector<double>> t(runs.size());
  for (int i = 0; i < rounds; ++i)
    for (size_t k = 0; k < runs.size(); ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      runs[k].body();
      t[k].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  std::vector<Stat> out;
  for (auto& v : t) {
    std::sort(v.begin(), v.end());
    out.push_back({v[v.size() / 2], v.front(), v.back()});
  }
  return out;
}

// Runs a group, prints its table and returns the medians by name.
std::vector<Stat> group(const char* title, const std::vector<Run>& runs, int rounds = 0) {
  const std::vector<Stat> s = interleaved(runs, rounds ? rounds : gRounds);
  std::printf("\n%s (%d interleaved rounds)\n", title, rounds ? rounds : gRounds);
  std::printf("  %-46s %9s %20s\n", "", "median", "spread");
  for (size_t k = 0; k < runs.size(); ++k)
    std::printf("  %-46s %7.2f ms   %7.2f .. %7.2f ms\n", runs[k].name.c_str(), s[k].median, s[k].lo, s[k].hi);
  return s;
}

void ratio(const char* name, const Stat& ours, const Stat& theirs, double goal = 0) {
  std::printf("  ratio %-44s %5.2fx (inverse %5.2fx)", name, ours.median / theirs.median, theirs.median / ours.median);
  if (goal > 0) std::printf("  goal <= %.2fx: %s", goal, ours.median / theirs.median <= goal ? "met" : "NOT met");
  std::printf("\n");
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
  p.nWidth = static_cast<uint16_t>(kW);
  p.nHeight = static_cast<uint16_t>(kH);
  p.enSrcPixelType = static_cast<_LM_PIXEL_TYPE_>(src);
  p.pSrcData = in.data();
  p.nSrcDataLen = static_cast<uint32_t>(in.size());
  p.enDstPixelType = static_cast<_LM_PIXEL_TYPE_>(dst);
  p.pDstBuffer = out.data();
  p.nDstBufferSize = static_cast<uint32_t>(out.size());
  return LM_MP_ConvertPixelType(h, &p);
}

// swscale called directly with its one-plane layout (buffers with room behind them).
class Scaler {
 public:
  Scaler(AVPixelFormat from, int srcBytesPerPixel, AVPixelFormat to, int dstBytesPerPixel)
      : m_c(sws_getContext(kW, kH, from, kW, kH, to, SWS_BICUBIC, nullptr, nullptr, nullptr)),
        m_srcStride(kW * srcBytesPerPixel),
        m_dstStride(kW * dstBytesPerPixel) {}
  ~Scaler() { sws_freeContext(m_c); }
  void operator()(const uint8_t* src, uint8_t* dst) const {
    const uint8_t* sp[4] = {src, nullptr, nullptr, nullptr};
    int ss[4] = {m_srcStride, 0, 0, 0};
    uint8_t* dp[4] = {dst, nullptr, nullptr, nullptr};
    int ds[4] = {m_dstStride, 0, 0, 0};
    sws_scale(m_c, sp, ss, 0, kH, dp, ds);
  }

 private:
  SwsContext* m_c;
  int m_srcStride, m_dstStride;
};

// libjpeg-turbo through the libjpeg interface, the settings the library uses, into libjpeg's
// own memory buffer: what a program would do with the same R, G, B pixels.
size_t turboJpeg(const uint8_t* rgb, int quality) {
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(kW);
  c.image_height = static_cast<JDIMENSION>(kH);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(c.next_scanline) * 3 * kW);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::free(buf);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--smoke") == 0) {  // tiny frames, few rounds: it runs, nothing more
    kW = 256, kH = 128, kN = kW * kH, gRounds = 3;
  }
  std::printf("frames %d x %d, one thread", kW, kH);
#ifdef LM_BENCH_OPENCV
  cv::setNumThreads(1);
  std::printf(" (OpenCV %s, setNumThreads(1))", CV_VERSION);
#endif
  std::printf("\n");
  const auto v8 = scene(255), v12 = scene(4095);
  std::vector<uint8_t> rg8(v8.begin(), v8.end());
  std::vector<uint16_t> w12(v12.begin(), v12.end());
  std::vector<uint8_t> rgb(3 * kN), bgr(3 * kN), rgba(4 * kN), mono8(kN), swsOut(4 * static_cast<size_t>(kN) + 256);
  std::vector<uint8_t> scratch(6 * static_cast<size_t>(kN) + 256);
  void* h = LM_MP_CreateHandle();

  // 1. 8-bit Bayer (R G / G B) to packed colour: the call every colour live view makes.
  std::vector<Run> bayer = {
      {"LM_MP RG8 -> RGB24", [&] { convert(h, LM_PIXEL_BAYRG8, rg8, LM_PIXEL_RGB24, rgb); }},
      {"LM_MP RG8 -> BGR24", [&] { convert(h, LM_PIXEL_BAYRG8, rg8, LM_PIXEL_BGR24, bgr); }},
      {"LM_MP RG8 -> RGBA32", [&] { convert(h, LM_PIXEL_BAYRG8, rg8, LM_PIXEL_RGBA32, rgba); }},
  };
  Scaler swsBayer(AV_PIX_FMT_BAYER_RGGB8, 1, AV_PIX_FMT_RGB24, 3);
  bayer.push_back({"swscale bayer_rggb8 -> rgb24", [&] { swsBayer(rg8.data(), swsOut.data()); }});
#ifdef LM_BENCH_OPENCV
  cv::Mat m8(kH, kW, CV_8UC1, rg8.data()), o8;
  // OpenCV names R G / G B "BayerBG".
  bayer.push_back({"OpenCV cvtColor BayerBG2RGB", [&] { cv::cvtColor(m8, o8, cv::COLOR_BayerBG2RGB); }});
  bayer.push_back({"OpenCV cvtColor BayerBG2BGR", [&] { cv::cvtColor(m8, o8, cv::COLOR_BayerBG2BGR); }});
  bayer.push_back({"OpenCV cvtColor BayerBG2RGBA", [&] { cv::cvtColor(m8, o8, cv::COLOR_BayerBG2RGBA); }});
#endif
  const auto tb = group("Bayer 8 to packed colour", bayer);
  ratio("LM_MP RGB24 / swscale", tb[0], tb[3]);
#ifdef LM_BENCH_OPENCV
  ratio("LM_MP RGB24 / OpenCV RGB", tb[0], tb[4], 1.0);
  ratio("LM_MP BGR24 / OpenCV BGR", tb[1], tb[5], 1.0);
  ratio("LM_MP RGBA32 / OpenCV RGBA", tb[2], tb[6], 1.0);
#endif

  // 2. 10/12-bit mono to 8 bits: the packed forms through the library; the scaler and OpenCV
  // have no packed input, so they reduce the unpacked 12-bit frame.
  std::vector<uint8_t> mono12p(static_cast<size_t>(kN) * 3 / 2), mono10p(static_cast<size_t>(kN) * 3 / 2);
  for (size_t i = 0; i < mono12p.size(); ++i) mono12p[i] = mono10p[i] = static_cast<uint8_t>(v8[i % kN] ^ (i * 7));
  std::vector<uint8_t> mono12(2 * static_cast<size_t>(kN));
  std::memcpy(mono12.data(), w12.data(), mono12.size());
  Scaler swsGray12(AV_PIX_FMT_GRAY12LE, 2, AV_PIX_FMT_GRAY8, 1);
  std::vector<Run> mono = {
      {"LM_MP Mono12 packed -> Mono8", [&] { convert(h, LM_PIXEL_MONO12_PACKED, mono12p, LM_PIXEL_MONO8, mono8); }},
      {"LM_MP Mono10 packed -> Mono8", [&] { convert(h, LM_PIXEL_MONO10_PACKED, mono10p, LM_PIXEL_MONO8, mono8); }},
      {"LM_MP Mono12 -> Mono8", [&] { convert(h, LM_PIXEL_MONO12, mono12, LM_PIXEL_MONO8, mono8); }},
      {"swscale gray12le -> gray", [&] { swsGray12(mono12.data(), swsOut.data()); }},
  };
#ifdef LM_BENCH_OPENCV
  cv::Mat m16(kH, kW, CV_16UC1, w12.data()), o16;
  mono.push_back({"OpenCV convertTo 16U -> 8U (x 1/16)", [&] { m16.convertTo(o16, CV_8U, 1.0 / 16); }});
#endif
  const auto tm = group("10/12-bit mono to Mono 8", mono);
  ratio("LM_MP Mono12 packed / swscale gray12le", tm[0], tm[3]);
#ifdef LM_BENCH_OPENCV
  ratio("LM_MP Mono12 packed / OpenCV convertTo", tm[0], tm[4]);
#endif

  // 3. YUV 4:2:2 to RGB 24 (through the scaler inside the library).
  std::vector<uint8_t> yuyv(2 * static_cast<size_t>(kN)), uyvy(2 * static_cast<size_t>(kN));
  for (size_t i = 0; i < yuyv.size(); ++i) {
    yuyv[i] = static_cast<uint8_t>(v8[i / 2] ^ (i & 1 ? 0x40 : 0));
    uyvy[i ^ 1] = yuyv[i];
  }
  Scaler swsYuyv(AV_PIX_FMT_YUYV422, 2, AV_PIX_FMT_RGB24, 3);
  std::vector<Run> yuv = {
      {"LM_MP YUYV -> RGB24", [&] { convert(h, LM_PIXEL_YUV422_YUYV, yuyv, LM_PIXEL_RGB24, rgb); }},
      {"LM_MP UYVY -> RGB24", [&] { convert(h, LM_PIXEL_YUV422_UYVY, uyvy, LM_PIXEL_RGB24, rgb); }},
      {"swscale yuyv422 -> rgb24", [&] { swsYuyv(yuyv.data(), swsOut.data()); }},
  };
#ifdef LM_BENCH_OPENCV
  cv::Mat myuv(kH, kW, CV_8UC2, yuyv.data()), oyuv;
  yuv.push_back({"OpenCV cvtColor YUV2RGB_YUYV", [&] { cv::cvtColor(myuv, oyuv, cv::COLOR_YUV2RGB_YUYV); }});
#endif
  const auto ty = group("YUV 4:2:2 to RGB 24", yuv);
  ratio("LM_MP YUYV / swscale", ty[0], ty[2]);
#ifdef LM_BENCH_OPENCV
  ratio("LM_MP YUYV / OpenCV", ty[0], ty[3]);
#endif

  // 4. Saving an RGB 24 frame (the demosaiced scene).
  std::vector<uint8_t> frame(3 * kN), out(4 * static_cast<size_t>(kN) + 4096);
  convert(h, LM_PIXEL_BAYRG8, rg8, LM_PIXEL_RGB24, frame);
  auto save = [&](uint32_t type) {
    _LM_IMG_CONVERT_PARAM_ p{};
    p.enInputPixelType = LM_PIXEL_RGB24;
    p.pInputData = frame.data();
    p.nInputDataLen = static_cast<uint32_t>(frame.size());
    p.nWidth = static_cast<uint16_t>(kW);
    p.nHeight = static_cast<uint16_t>(kH);
    p.enImageType = type;
    p.pOutputBuffer = out.data();
    p.nOutputBufferSize = static_cast<uint32_t>(out.size());
    p.nJpgQuality = 90;
    LM_MP_SaveImage(h, &p);
  };
  const auto tj = group("Saving RGB 24", {{"LM_MP_SaveImage -> JPEG q90", [&] { save(LM_MP_IMAGE_JPEG); }},
                                          {"libjpeg-turbo same pixels q90", [&] { turboJpeg(frame.data(), 90); }},
                                          {"LM_MP_SaveImage -> BMP", [&] { save(LM_MP_IMAGE_BMP); }}},
                         std::max(3, gRounds / 2));
  ratio("LM_MP JPEG / libjpeg-turbo", tj[0], tj[1], 1.1);

  // 5. The demosaic library's own kernels on 8- and 12-bit frames.
  std::vector<Run> kernels = {
      {"LMBCFA bilinear RG8 -> RGB24",
       [&] { LMBCFA_Bilinear_RGB_08U(rg8.data(), kW, kH, 2, rgb.data(), 255, scratch.data()); }},
      {"LMBCFA Hamilton-Adams RG8 -> RGB24",
       [&] { LMBCFA_Hamilton_RGB_08U(rg8.data(), kW, kH, 2, rgb.data(), 255, scratch.data()); }},
      {"LMBCFA bilinear RG12 -> RGB24",
       [&] { LMBCFA_Bilinear_RGB_16U(w12.data(), kW, kH, 2, rgb.data(), 4095, 12, scratch.data()); }},
      {"LMBCFA Hamilton-Adams RG12 -> RGB24",
       [&] { LMBCFA_Hamilton_RGB_16U(w12.data(), kW, kH, 2, rgb.data(), 4095, 12, scratch.data()); }},
  };
#ifdef LM_BENCH_OPENCV
  kernels.push_back({"OpenCV BayerBG2RGB_EA 8-bit", [&] { cv::cvtColor(m8, o8, cv::COLOR_BayerBG2RGB_EA); }});
  kernels.push_back({"OpenCV BayerBG2RGB 16-bit", [&] { cv::cvtColor(m16, o16, cv::COLOR_BayerBG2RGB); }});
#endif
  group("Demosaic kernels", kernels);
  LM_MP_DestroyHandle(h);
  return 0;
}
