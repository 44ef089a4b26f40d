// Shared by the conversion and save tests: source frames in every camera
// layout (packed by the test's own code), swscale called directly, and a
// handle that is destroyed with the test.
#ifndef LM_IMAGING_TEST_SUPPORT_H
#define LM_IMAGING_TEST_SUPPORT_H

#include <cstdint>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "LmImaging.h"

namespace lmtest {

struct Handle {
  void* h = LM_MP_CreateHandle();
  ~Handle() {
    if (h) LM_MP_DestroyHandle(h);
  }
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// Little-endian 16-bit words from values.
inline std::vector<uint8_t> words(const std::vector<int>& v) {
  std::vector<uint8_t> out(v.size() * 2);
  for (size_t i = 0; i < v.size(); ++i) {
    out[2 * i] = static_cast<uint8_t>(v[i]);
    out[2 * i + 1] = static_cast<uint8_t>(v[i] >> 8);
  }
  return out;
}

// Two pixels in three bytes, as the camera layouts of 10- and 12-bit packed frames define them.
inline std::vector<uint8_t> pack12(const std::vector<int>& v) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(v[i] >> 4));
    out.push_back(static_cast<uint8_t>((v[i] & 0xF) | ((v[i + 1] & 0xF) << 4)));
    out.push_back(static_cast<uint8_t>(v[i + 1] >> 4));
  }
  return out;
}
inline std::vector<uint8_t> pack10(const std::vector<int>& v) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(v[i] >> 2));
    out.push_back(static_cast<uint8_t>((v[i] & 0x3) | ((v[i + 1] & 0x3) << 4)));
    out.push_back(static_cast<uint8_t>(v[i + 1] >> 2));
  }
  return out;
}

inline std::vector<int> randomValues(size_t n, int maxValue, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(0, maxValue);
  std::vector<int> v(n);
  for (auto& x : v) x = dist(rng);
  return v;
}

inline std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
  std::vector<uint8_t> out(n);
  std::mt19937 rng(seed);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

inline int bytesPerPixelTimes2(AVPixelFormat f) {  // bytes per pixel, doubled (yuv420p: 3)
  switch (f) {
    case AV_PIX_FMT_YUV420P: return 3;
    case AV_PIX_FMT_GRAY8: case AV_PIX_FMT_RGB8: case AV_PIX_FMT_BAYER_BGGR8: case AV_PIX_FMT_BAYER_RGGB8:
    case AV_PIX_FMT_BAYER_GBRG8: case AV_PIX_FMT_BAYER_GRBG8:
      return 2;
    case AV_PIX_FMT_RGB24: case AV_PIX_FMT_BGR24: return 6;
    case AV_PIX_FMT_RGBA: return 8;
    default: return 4;  // 16-bit Bayer, packed 4:2:2
  }
}

inline void planes(AVPixelFormat f, uint8_t* data, int w, int h, uint8_t* p[4], int s[4]) {
  p[0] = data; p[1] = p[2] = p[3] = nullptr;
  s[0] = s[1] = s[2] = s[3] = 0;
  if (f == AV_PIX_FMT_YUV420P) {  // Y, then Cr, then Cb
    s[0] = w;
    p[2] = data + static_cast<size_t>(w) * h;
    p[1] = p[2] + static_cast<size_t>(w / 2) * (h / 2);
    s[1] = s[2] = w / 2;
    return;
  }
  s[0] = w * bytesPerPixelTimes2(f) / 2;
}

// The library's scaler step done by hand: same context flags, the same option
// sequence, the same plane layout. Empty when swscale refuses the pair.
inline std::vector<uint8_t> swscale(AVPixelFormat sf, const std::vector<uint8_t>& src, int w, int h,
                                    AVPixelFormat df) {
  SwsContext* c = sws_getContext(w, h, sf, w, h, df, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!c) return {};
  // Room behind both frames: swscale's vector loops run a little past their ends.
  constexpr size_t kSlack = 256;
  std::vector<uint8_t> in = src;
  in.resize(src.size() + kSlack);
  const size_t outBytes = static_cast<size_t>(w) * h * bytesPerPixelTimes2(df) / 2;
  std::vector<uint8_t> out(outBytes + kSlack);
  uint8_t *sp[4], *dp[4];
  int ss[4], ds[4];
  planes(sf, in.data(), w, h, sp, ss);
  planes(df, out.data(), w, h, dp, ds);
  const std::pair<const char*, int64_t> options[] = {
      {"sws_flags", 4100}, {"srcw", w}, {"srch", h}, {"src_format", sf}, {"src_range", 1},
      {"dstw", w}, {"dsth", h}, {"dst_format", df}, {"dst_range", 1}};
  for (const auto& o : options) av_opt_set_int(c, o.first, o.second, 0);
  sws_scale(c, sp, ss, 0, h, dp, ds);
  sws_freeContext(c);
  out.resize(outBytes);
  return out;
}

}  // namespace lmtest

#endif
