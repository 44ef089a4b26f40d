// LM_MP_ConvertPixelType: every source type to every scaler destination
// against references built independently (the formulas of the own routines,
// the pass-by-pass demosaic, swscale called directly), and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "GuardedBuffer.h"
#include "ImagingTestSupport.h"
#include "ReferenceDemosaic.h"

namespace {

using lmtest::Handle;

constexpr int kW = 64, kH = 48, kN = kW * kH;

AVPixelFormat avFormat(int type) {
  switch (type) {
    case 0: return AV_PIX_FMT_GRAY8;
    case 5: return AV_PIX_FMT_BAYER_GRBG8;
    case 6: return AV_PIX_FMT_BAYER_RGGB8;
    case 7: return AV_PIX_FMT_BAYER_GBRG8;
    case 8: return AV_PIX_FMT_BAYER_BGGR8;
    case 25: return AV_PIX_FMT_UYVY422;
    case 26: return AV_PIX_FMT_YUYV422;
    case 27: return AV_PIX_FMT_RGB24;
    case 28: return AV_PIX_FMT_YUV420P;
    case 29: return AV_PIX_FMT_RGB8;
    case 30: return AV_PIX_FMT_BGR24;
    case 31: return AV_PIX_FMT_RGBA;
    default: return AV_PIX_FMT_NONE;
  }
}

// A source frame and what the library must make of it before (or instead of) the scaler.
struct Source {
  std::vector<uint8_t> bytes;
  enum { kScaled, kViaMono8, kViaRgba, kViaRgb24 } route = kScaled;
  std::vector<uint8_t> intermediate;
};

// Bayer pattern of the 10/12-bit types: 9.. GB, BG, RG, GR (unpacked, packed) then the same for 12-bit.
int patternPhase(int type) {
  static const int kPhaseOfPattern[4] = {1, 3, 2, 0};  // GB, BG, RG, GR
  return kPhaseOfPattern[((type - 9) / 2) % 4];
}

Source makeSource(int type, unsigned seed) {
  Source s;
  if (type >= 1 && type <= 4) {
    const int bits = (type == 1 || type == 3) ? 10 : 12;
    const auto v = lmtest::randomValues(kN, (1 << bits) - 1, seed);
    s.bytes = type <= 2 ? lmtest::words(v) : (bits == 10 ? lmtest::pack10(v) : lmtest::pack12(v));
    s.route = Source::kViaMono8;
    for (int x : v) s.intermediate.push_back(static_cast<uint8_t>(x >> (bits - 8)));
    return s;
  }
  if (type >= 9 && type <= 24) {
    const bool twelve = type >= 17, packed = (type % 2) == 0;
    const int bits = twelve ? 12 : 10;
    const auto v = lmtest::randomValues(kN, (1 << bits) - 1, seed);
    s.bytes = !packed ? lmtest::words(v) : (twelve ? lmtest::pack12(v) : lmtest::pack10(v));
    // Packed 10-bit frames are widened to 12 bits before the demosaic; unpacked ones are demosaiced as 10-bit.
    ref::Bayer bayer{kW, kH, v};
    int demosaicBits = bits;
    if (packed && !twelve) {
      for (int& x : bayer.v) x <<= 2;
      demosaicBits = 12;
    }
    s.route = Source::kViaRgba;
    s.intermediate =
        ref::hamilton(bayer, patternPhase(type), (1 << demosaicBits) - 1, demosaicBits - 8, 4).px;
    return s;
  }
  if (type == 31 || type == 32) {
    s.bytes = lmtest::randomBytes(4 * kN, seed);
    s.route = Source::kViaRgb24;
    for (int i = 0; i < kN; ++i)
      for (int c : {0, 1, 2}) s.intermediate.push_back(s.bytes[4 * i + (type == 31 ? c : 2 - c)]);
    return s;
  }
  s.bytes = lmtest::randomBytes(static_cast<size_t>(LM_MP_GetPixelSize(static_cast<_LM_PIXEL_TYPE_>(type), kW, kH)),
                                seed);
  return s;
}

struct Expected {
  uint32_t code;
  std::vector<uint8_t> bytes;
};

Expected expectedFor(int type, const Source& s, int dst) {
  auto scaled = [&](AVPixelFormat from, const std::vector<uint8_t>& data) -> Expected {
    auto out = lmtest::swscale(from, data, kW, kH, avFormat(dst));
    if (out.empty()) return {LM_MP_E_RESOURCE, {}};
    return {LM_MP_OK, out};
  };
  switch (s.route) {
    case Source::kViaMono8:
      return dst == 0 ? Expected{LM_MP_OK, s.intermediate} : scaled(AV_PIX_FMT_GRAY8, s.intermediate);
    case Source::kViaRgba:
      return dst == 31 ? Expected{LM_MP_OK, s.intermediate} : scaled(AV_PIX_FMT_RGBA, s.intermediate);
    case Source::kViaRgb24:
      return dst == 27 ? Expected{LM_MP_OK, s.intermediate} : scaled(AV_PIX_FMT_RGB24, s.intermediate);
    default:
      return scaled(avFormat(type), s.bytes);
  }
}

// Over vectors or guarded buffers (exactly sized, each ending at a page no one may touch).
template <class Source, class Destination>
_LM_PIXEL_CONVERT_PARAM_ record(int w, int h, int src, Source& data, int dst, Destination& out) {
  _LM_PIXEL_CONVERT_PARAM_ p{};
  p.nWidth = static_cast<uint16_t>(w);
  p.nHeight = static_cast<uint16_t>(h);
  p.enSrcPixelType = static_cast<_LM_PIXEL_TYPE_>(src);
  p.pSrcData = data.data();
  p.nSrcDataLen = static_cast<uint32_t>(data.size());
  p.enDstPixelType = static_cast<_LM_PIXEL_TYPE_>(dst);
  p.pDstBuffer = out.data();
  p.nDstBufferSize = static_cast<uint32_t>(out.size());
  return p;
}

TEST(ImagingConvert, EverySourceTypeToEveryScalerDestination) {
  Handle handle;
  const int destinations[] = {0, 25, 26, 27, 28, 29, 30, 31};
  std::vector<std::string> refused;
  for (int type = 0; type <= 32; ++type) {
    const Source source = makeSource(type, 1000 + type);
    for (int dst : destinations) {
      SCOPED_TRACE("source " + std::to_string(type) + " to " + std::to_string(dst));
      const Expected want = expectedFor(type, source, dst);
      std::vector<uint8_t> data = source.bytes, out(4 * kN + 16, 0xCD);
      auto p = record(kW, kH, type, data, dst, out);
      ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), want.code);
      if (want.code != LM_MP_OK) {
        refused.push_back(std::to_string(type) + "->" + std::to_string(dst));
        continue;
      }
      ASSERT_EQ(p.nDstLen, want.bytes.size());
      EXPECT_TRUE(std::equal(want.bytes.begin(), want.bytes.end(), out.begin())) << "output differs";
      EXPECT_EQ(data, source.bytes) << "source modified";
      // Source and destination exactly as large as the frames: the scaler takes the rows that
      // are safe to read and write in place and the last ones through padded copies.
      lmtest::GuardedBuffer exactSrc(source.bytes.data(), source.bytes.size()), exactOut(want.bytes.size());
      p.pSrcData = exactSrc.data();
      p.nSrcDataLen = static_cast<uint32_t>(exactSrc.size());
      p.pDstBuffer = exactOut.data();
      p.nDstBufferSize = static_cast<uint32_t>(exactOut.size());
      Handle fresh;  // a new scaler context, as the reference's
      ASSERT_EQ(LM_MP_ConvertPixelType(fresh.h, &p), LM_MP_OK);
      EXPECT_TRUE(std::equal(want.bytes.begin(), want.bytes.end(), exactOut.data())) << "exact buffers: output differs";
    }
  }
  // Pairs the scaler refuses (the reference decides) are listed for the log.
  for (const auto& r : refused) std::printf("scaler refuses %s\n", r.c_str());
  EXPECT_LT(refused.size(), 20u);
}

TEST(ImagingConvert, ExactBuffersAreNeverReadOrWrittenPastTheirEnd) {
  // Source and destination end at an inaccessible page; swscale's vector loops
  // would otherwise read and write a few bytes beyond them at these sizes.
  Handle handle;
  const int destinations[] = {0, 25, 26, 27, 28, 29, 30, 31, 17, 19, 21, 23};
  struct Size {
    int w, h;
  } sizes[] = {{62, 46}, {37, 33}, {100, 2}, {1, 1}, {64, 34}};
  for (const Size& size : sizes)
    for (int type = 0; type <= 32; ++type)
      for (int dst : destinations) {
        const auto bytes = [&](int t) {
          const uint32_t b = LM_MP_GetPixelSize(static_cast<_LM_PIXEL_TYPE_>(t), size.w, size.h);
          return b ? b : 4u * size.w * size.h;
        };
        const auto fill = lmtest::randomBytes(bytes(type), type);
        lmtest::GuardedBuffer src(fill.data(), fill.size()), out(bytes(dst));
        _LM_PIXEL_CONVERT_PARAM_ p{};
        p.nWidth = static_cast<uint16_t>(size.w);
        p.nHeight = static_cast<uint16_t>(size.h);
        p.enSrcPixelType = static_cast<_LM_PIXEL_TYPE_>(type);
        p.pSrcData = src.data();
        p.nSrcDataLen = static_cast<uint32_t>(src.size());
        p.enDstPixelType = static_cast<_LM_PIXEL_TYPE_>(dst);
        p.pDstBuffer = out.data();
        p.nDstBufferSize = static_cast<uint32_t>(out.size());
        LM_MP_ConvertPixelType(handle.h, &p);  // any code; what counts is that it returns
      }
}

TEST(ImagingConvert, BayerToTwelveBitUnpacking) {
  // Per pattern and source layout, the 12-bit words the unpackers define.
  Handle handle;
  const auto v10 = lmtest::randomValues(kN, 1023, 3), v12 = lmtest::randomValues(kN, 4095, 4),
             v8 = lmtest::randomValues(kN, 255, 5);
  struct Case {
    int src, dst;
    std::vector<uint8_t> bytes;
    std::function<int(size_t)> word;
  } cases[] = {
      {5, 23, std::vector<uint8_t>(v8.begin(), v8.end()), [&](size_t i) { return v8[i] << 4; }},
      {6, 21, std::vector<uint8_t>(v8.begin(), v8.end()), [&](size_t i) { return v8[i] << 4; }},
      {13, 21, lmtest::words(v10), [&](size_t i) { return v10[i] << 2; }},
      {9, 17, lmtest::words(v10), [&](size_t i) { return v10[i] << 2; }},
      {14, 21, lmtest::pack10(v10), [&](size_t i) { return v10[i] << 2; }},
      {12, 19, lmtest::pack10(v10), [&](size_t i) { return v10[i] << 2; }},
      {24, 23, lmtest::pack12(v12), [&](size_t i) { return v12[i]; }},
      {18, 17, lmtest::pack12(v12), [&](size_t i) { return v12[i]; }},
  };
  for (Case& c : cases) {
    std::vector<uint8_t> out(2 * kN);
    auto p = record(kW, kH, c.src, c.bytes, c.dst, out);
    ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK) << c.src;
    ASSERT_EQ(p.nDstLen, 2u * kN);
    for (size_t i = 0; i < kN; ++i) ASSERT_EQ(out[2 * i] | (out[2 * i + 1] << 8), c.word(i)) << c.src << " @" << i;
  }
  // Dirty high bits of a 10-bit word are masked off.
  std::vector<uint8_t> dirty = lmtest::words(std::vector<int>(kN, 0xFC01)), out(2 * kN);
  auto p = record(kW, kH, 15, dirty, 23, out);
  ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK);
  EXPECT_EQ(out[0] | (out[1] << 8), 4);
}

TEST(ImagingConvert, MonoReductionsByHand) {
  Handle handle;
  struct Case {
    int type, w, h;
    std::vector<uint8_t> src, want;
  } cases[] = {
      {2, 2, 1, {0xBC, 0x0A, 0x00, 0x01}, {0xAB, 0x10}},
      {1, 2, 1, {0xFF, 0x03, 0x00, 0x02}, {0xFF, 0x80}},
      {4, 2, 1, {0x12, 0x34, 0x56}, {0x12, 0x56}},
      {3, 2, 1, {0x9A, 0x34, 0x56}, {0x9A, 0x56}},
      {4, 3, 1, {0x12, 0x34, 0x56, 0x78}, {0x12, 0x56, 0x78}},  // a lone last pixel: byte 0 of its group
  };
  for (Case& c : cases) {
    std::vector<uint8_t> out(c.want.size());
    auto p = record(c.w, c.h, c.type, c.src, 0, out);
    ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK) << c.type;
    EXPECT_EQ(out, c.want) << c.type;
    EXPECT_EQ(p.nDstLen, c.want.size());
  }
}

TEST(ImagingConvert, RefusalCodes) {
  Handle handle;
  std::vector<uint8_t> big(4 * kN * 2, 0x11), out(4 * kN * 2);
  auto sized = [&](int w, int h, int src, size_t srcLen, int dst, size_t dstLen) {
    auto p = record(w, h, src, big, dst, out);
    p.nSrcDataLen = static_cast<uint32_t>(srcLen);
    p.nDstBufferSize = static_cast<uint32_t>(dstLen);
    return p;
  };
  struct Case {
    const char* name;
    _LM_PIXEL_CONVERT_PARAM_ p;
    uint32_t code;
    uint32_t dstLen;  // checked when not 0
  } cases[] = {
      {"GR10p to GR12 6x2 exact", sized(6, 2, 16, 18, 23, 24), LM_MP_OK, 24},
      {"GR10p to GR12 one byte short", sized(6, 2, 16, 17, 23, 24), LM_MP_E_PARAM, 0},
      {"GR10p to GR12 one byte long", sized(6, 2, 16, 19, 23, 24), LM_MP_E_PARAM, 0},
      {"GR10p to GR12 odd width, pairs across rows", sized(5, 2, 16, 15, 23, 24), LM_MP_OK, 20},
      {"GR10p to GR12 odd count of pixels", sized(5, 3, 16, 22, 23, 30), LM_MP_E_PARAM, 0},
      {"GR10p to GR12 short destination", sized(6, 2, 16, 18, 23, 23), LM_MP_E_PARAM, 0},
      {"GR12p to GR12 longer source", sized(6, 2, 24, 40, 23, 24), LM_MP_OK, 24},
      {"GR12p to GR12 short source", sized(6, 2, 24, 17, 23, 24), LM_MP_E_PARAM, 0},
      {"GR8 to GR12 wrong length", sized(6, 2, 5, 13, 23, 24), LM_MP_E_PARAM, 0},
      {"GR10 to GR12 wrong length", sized(6, 2, 15, 25, 23, 24), LM_MP_E_PARAM, 0},
      {"RGBA to RGB24 destination 3n-1", sized(kW, kH, 31, 4 * kN, 27, 3 * kN - 1), LM_MP_E_BUFSIZE, 3 * kN},
      {"Mono12 to Mono8 destination n-1", sized(kW, kH, 2, 2 * kN, 0, kN - 1), LM_MP_E_BUFSIZE, kN},
      {"RG12 to RGBA destination short", sized(kW, kH, 21, 2 * kN, 31, 4 * kN - 1), LM_MP_E_BUFSIZE, 4 * kN},
      {"Mono8 to RGB24 destination short", sized(kW, kH, 0, kN, 27, 3 * kN - 1), LM_MP_E_BUFSIZE, 3 * kN},
      {"Mono8 to Mono10 (no bits)", sized(kW, kH, 0, kN, 1, 4 * kN), LM_MP_E_PARAM, 0},
      {"Mono8 to BG12 packed (no bits)", sized(kW, kH, 0, kN, 20, 4 * kN), LM_MP_E_PARAM, 0},
      {"Mono8 to GB12 packed (no scaler format)", sized(kW, kH, 0, kN, 18, 4 * kN), LM_MP_E_SUPPORT, 0},
      {"Mono8 to BGRA", sized(kW, kH, 0, kN, 32, 4 * kN), LM_MP_E_SUPPORT, 0},
      {"Mono8 to Bayer 8 (scaler refuses)", sized(kW, kH, 0, kN, 6, 4 * kN), LM_MP_E_RESOURCE, 0},
      {"type above 32", sized(kW, kH, 40, kN, 27, 4 * kN), LM_MP_E_PARAM, 0},
      {"zero width", sized(0, kH, 0, kN, 27, 4 * kN), LM_MP_E_PARAM, 0},
      // Sources shorter than their size and type imply are refused, never over-read.
      {"Mono12 short source", sized(kW, kH, 2, 2 * kN - 1, 0, kN), LM_MP_E_PARAM, 0},
      {"Mono12 packed short source", sized(kW, kH, 4, 3 * kN / 2 - 1, 0, kN), LM_MP_E_PARAM, 0},
      {"RG12 short source", sized(kW, kH, 21, 2 * kN - 1, 27, 3 * kN), LM_MP_E_PARAM, 0},
      {"RGBA short source", sized(kW, kH, 31, 4 * kN - 1, 27, 3 * kN), LM_MP_E_PARAM, 0},
      {"RGB24 short source", sized(kW, kH, 27, 3 * kN - 1, 0, kN), LM_MP_E_PARAM, 0},
      {"YUV420 short source", sized(kW, kH, 28, 3 * kN / 2 - 1, 27, 3 * kN), LM_MP_E_PARAM, 0},
      // Odd sizes where the scaler's chroma or Bayer cells would cross the frame edge; an 8-bit
      // Bayer frame to a packed colour type is framed even instead.
      {"YUV420 odd width", sized(kW - 1, kH, 28, 4 * kN, 27, 4 * kN), LM_MP_E_PARAM, 0},
      {"YUV420 odd height destination", sized(kW, kH - 1, 27, 4 * kN, 28, 4 * kN), LM_MP_E_PARAM, 0},
      {"UYVY odd width", sized(kW - 1, kH, 25, 4 * kN, 27, 4 * kN), LM_MP_E_PARAM, 0},
      {"Bayer 8 odd height to Mono8", sized(kW, kH - 1, 6, 4 * kN, 0, 4 * kN), LM_MP_E_PARAM, 0},
      {"Bayer 8 odd height to RGB24", sized(kW, kH - 1, 6, 4 * kN, 27, 4 * kN), LM_MP_OK, 3 * kW * (kH - 1)},
      {"Mono8 odd size is fine", sized(kW - 1, kH - 1, 0, kN, 27, 4 * kN), LM_MP_OK, 3 * (kW - 1) * (kH - 1)},
      {"first 12-bit Bayer frame below 32", sized(16, 16, 21, 512, 27, 4 * kN), LM_MP_E_PARAM, 0},
  };
  for (Case& c : cases) {
    c.p.nDstLen = 0;
    EXPECT_EQ(LM_MP_ConvertPixelType(handle.h, &c.p), c.code) << c.name;
    if (c.dstLen) {
      EXPECT_EQ(c.p.nDstLen, c.dstLen) << c.name;
    }
  }
  auto p = sized(kW, kH, 0, kN, 27, 3 * kN);
  EXPECT_EQ(LM_MP_ConvertPixelType(handle.h, nullptr), LM_MP_E_PARAM);
  p.pSrcData = nullptr;
  EXPECT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_E_PARAM);
  p = sized(kW, kH, 0, kN, 27, 3 * kN);
  p.pDstBuffer = nullptr;
  EXPECT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_E_PARAM);
}

TEST(ImagingConvert, DemosaicFollowsFrameSizeChanges) {
  // A growing frame re-creates the demosaic instance; every size gives the reference result.
  Handle handle;
  struct Size {
    int w, h;
  } sizes[] = {{64, 48}, {128, 96}, {40, 32}, {128, 96}, {130, 98}};
  unsigned seed = 50;
  for (const Size& s : sizes) {
    const auto v = lmtest::randomValues(static_cast<size_t>(s.w) * s.h, 4095, seed++);
    std::vector<uint8_t> data = lmtest::words(v), out(4u * s.w * s.h);
    auto p = record(s.w, s.h, 21, data, 31, out);
    ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK) << s.w << "x" << s.h;
    EXPECT_EQ(out, ref::hamilton(ref::Bayer{s.w, s.h, v}, 2, 4095, 4, 4).px) << s.w << "x" << s.h;
  }
}

TEST(ImagingConvert, OddSizedBayerFramesStayInsideTheFrame) {
  Handle handle;
  for (int type : {21, 22, 15}) {
    const int w = 37, h = 35;
    const auto v = lmtest::randomValues(static_cast<size_t>(w) * h, 1023, 9);
    std::vector<uint8_t> data = lmtest::words(v), out(4u * w * h, 0xEE);
    auto p = record(w, h, type, data, 31, out);
    if (type == 22) {  // packed frames pair their pixels: an odd count of them is refused
      EXPECT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_E_PARAM);
    } else {
      ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK);
      const int bits = type == 21 ? 12 : 10;
      EXPECT_EQ(out, ref::hamilton(ref::Bayer{w, h, v}, type == 21 ? 2 : 0, (1 << bits) - 1, bits - 8, 4).px);
    }
  }
  // An odd height with an even count of pixels packs whole pairs: shown as the unpacked frame.
  const int w = 36, h = 35;
  const auto v = lmtest::randomValues(static_cast<size_t>(w) * h, 4095, 10);
  std::vector<uint8_t> data = lmtest::pack12(v), out(4u * w * h, 0xEE);
  auto p = record(w, h, 22, data, 31, out);
  ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK);
  EXPECT_EQ(out, ref::hamilton(ref::Bayer{w, h, v}, 2, 4095, 4, 4).px);
}

TEST(ImagingConvert, ScalerFollowsSizeAndTypeChanges) {
  Handle handle;
  struct Step {
    int w, h, src, dst;
  } steps[] = {{64, 48, 0, 27}, {64, 48, 0, 27}, {62, 48, 0, 27}, {62, 48, 0, 31}, {62, 48, 27, 31}, {64, 48, 0, 27}};
  unsigned seed = 70;
  for (const Step& s : steps) {
    const size_t n = static_cast<size_t>(s.w) * s.h;
    std::vector<uint8_t> data = lmtest::randomBytes(s.src == 0 ? n : 3 * n, seed++), out(4 * n);
    auto p = record(s.w, s.h, s.src, data, s.dst, out);
    ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK);
    const auto want = lmtest::swscale(avFormat(s.src), data, s.w, s.h, avFormat(s.dst));
    ASSERT_EQ(p.nDstLen, want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << s.w << " " << s.src << "->" << s.dst;
  }
}

TEST(ImagingConvert, UnalignedTwelveBitSourceIsAccepted) {
  Handle handle;
  const auto v = lmtest::randomValues(kN, 4095, 77);
  const auto words = lmtest::words(v);
  std::vector<uint8_t> shifted(words.size() + 1);
  std::memcpy(shifted.data() + 1, words.data(), words.size());
  std::vector<uint8_t> out(4 * kN);
  auto p = record(kW, kH, 23, shifted, 31, out);
  p.pSrcData = shifted.data() + 1;
  p.nSrcDataLen = static_cast<uint32_t>(words.size());
  ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK);
  EXPECT_EQ(out, ref::hamilton(ref::Bayer{kW, kH, v}, 0, 4095, 4, 4).px);
}

}  // namespace

namespace {

// Smooth ramps with noise and saturated patches: edges, flat areas and both ends of the range,
// where rounding and clamping would show.
std::vector<uint8_t> bayerScene(int w, int h, unsigned seed) {
  std::vector<uint8_t> v = lmtest::randomBytes(static_cast<size_t>(w) * h, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t& p = v[static_cast<size_t>(y) * w + x];
      if ((x / 7 + y / 5) % 4 == 0) p = (x + y) % 3 == 0 ? 255 : 0;
      else if ((x / 11 + y / 3) % 3 == 0) p = static_cast<uint8_t>((x * 5 + y * 3 + (p & 7)) & 0xFF);
    }
  return v;
}

}  // namespace

// 8-bit Bayer to RGB 24, BGR 24 and RGBA 32 has its own kernel; every byte must be what the
// scaler's Bayer input makes of the frame, for every pattern and at sizes that put the vector
// rows' edges, the two-pixel border and the narrow cases everywhere.
TEST(ImagingConvert, BayerEightToPackedMatchesTheScalerByteForByte) {
  Handle handle;
  struct Size {
    int w, h;
  } sizes[] = {{2, 2}, {4, 2}, {2, 4}, {4, 4}, {6, 6}, {8, 10}, {10, 8}, {38, 14}, {40, 10}, {42, 12},
               {70, 66}, {102, 6}, {130, 34}, {198, 50}, {1000, 12}, {2448, 10}};
  for (int type : {5, 6, 7, 8})
    for (int dst : {27, 30, 31})
      for (const Size& s : sizes)
        for (unsigned round = 0; round < 2; ++round) {
          SCOPED_TRACE(std::to_string(type) + "->" + std::to_string(dst) + " at " + std::to_string(s.w) + "x" +
                       std::to_string(s.h));
          std::vector<uint8_t> data = bayerScene(s.w, s.h, 9000 + type * 97 + dst + s.w * 31 + s.h + round);
          const auto want = lmtest::swscale(avFormat(type), data, s.w, s.h, avFormat(dst));
          ASSERT_FALSE(want.empty());
          // Exactly sized buffers: the kernel needs no slack behind either.
          lmtest::GuardedBuffer src(data.data(), data.size()), out(want.size());
          _LM_PIXEL_CONVERT_PARAM_ p = record(s.w, s.h, type, src, dst, out);
          ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK);
          ASSERT_EQ(p.nDstLen, want.size());
          const uint8_t* got = out.data();
          const auto bad = std::mismatch(want.begin(), want.end(), got);
          ASSERT_TRUE(bad.first == want.end())
              << "first difference at byte " << (bad.first - want.begin()) << ": " << int(*bad.first) << " vs "
              << int(*bad.second);
        }
}

// The refusals of the scaler path stay as they were: a short destination (with the length
// needed) first, then a short source; a frame narrower or lower than one Bayer cell.
TEST(ImagingConvert, BayerEightToPackedRefusesLikeTheScaler) {
  Handle handle;
  struct Case {
    const char* name;
    int w, h, dst;
    uint32_t srcLen, dstSize, code, dstLen;
  } cases[] = {
      {"one column", 1, 10, 27, 10, 3 * 10, LM_MP_E_PARAM, 0},
      {"one row", 36, 1, 27, 36, 3 * 36, LM_MP_E_PARAM, 0},
      {"odd, destination short too", 37, 9, 31, 333, 10, LM_MP_E_BUFSIZE, 4 * 333},
      {"odd, short source", 37, 9, 31, 332, 4 * 333, LM_MP_E_PARAM, 0},
      {"short source", 36, 10, 27, 359, 3 * 360, LM_MP_E_PARAM, 0},
      {"short destination", 36, 10, 27, 360, 3 * 360 - 1, LM_MP_E_BUFSIZE, 3 * 360},
      {"short RGBA destination", 36, 10, 31, 360, 3 * 360, LM_MP_E_BUFSIZE, 4 * 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data(c.srcLen + 1, 0x40), out(c.dstSize + 1, 0xCD);
    auto p = record(c.w, c.h, 6, data, c.dst, out);
    p.nSrcDataLen = c.srcLen;
    p.nDstBufferSize = c.dstSize;
    EXPECT_EQ(LM_MP_ConvertPixelType(handle.h, &p), c.code);
    EXPECT_EQ(p.nDstLen, c.dstLen);
  }
}

// A Bayer frame of odd width or height (a region the camera allows) is shown whole: framed to
// even size by the column or row two before its last (same colours), converted as such, cut
// back, never read or written past its exact buffers.
TEST(ImagingConvert, OddSizedBayerEightFramesAreFramedEvenAndCutBack) {
  Handle handle;
  struct Size {
    int w, h;
  } sizes[] = {{37, 10}, {36, 9}, {37, 9}, {3, 3}, {2, 5}, {1188, 39}};
  for (int type : {5, 6, 7, 8})
    for (int dst : {27, 30, 31})
      for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(type) + "->" + std::to_string(dst) + " at " + std::to_string(s.w) + "x" +
                     std::to_string(s.h));
        const std::vector<uint8_t> data = bayerScene(s.w, s.h, 7000 + type * 31 + dst + s.w + s.h);
        const int evenW = s.w + (s.w & 1), evenH = s.h + (s.h & 1);
        std::vector<uint8_t> framed(static_cast<size_t>(evenW) * evenH);
        for (int y = 0; y < evenH; ++y)
          for (int x = 0; x < evenW; ++x)
            framed[static_cast<size_t>(y) * evenW + x] =
                data[static_cast<size_t>(y < s.h ? y : y - 2) * s.w + (x < s.w ? x : x - 2)];
        const auto even = lmtest::swscale(avFormat(type), framed, evenW, evenH, avFormat(dst));
        ASSERT_FALSE(even.empty());
        const size_t px = even.size() / framed.size();
        std::vector<uint8_t> want;
        for (int y = 0; y < s.h; ++y)
          want.insert(want.end(), even.begin() + static_cast<long>(y * evenW * px),
                      even.begin() + static_cast<long>((y * evenW + s.w) * px));
        lmtest::GuardedBuffer src(data.data(), data.size()), out(want.size());
        _LM_PIXEL_CONVERT_PARAM_ p = record(s.w, s.h, type, src, dst, out);
        ASSERT_EQ(LM_MP_ConvertPixelType(handle.h, &p), LM_MP_OK);
        ASSERT_EQ(p.nDstLen, want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), out.data()));
      }
}
