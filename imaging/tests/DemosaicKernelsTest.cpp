// The twelve demosaic kernels against the pass-by-pass reference, plus the
// hand-computed cells of their definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "LmImaging.h"
#include "ReferenceDemosaic.h"

namespace {

// The values index kMethodNames, so the two must stay in the same order.
enum Method { kNearest = 0, kBilinear = 1, kHamilton = 2 };

// Holds one set of samples twice: as ints for the reference code, and in the kernel's input width.
// Only bytes or words is filled, depending on the depth.
struct Frame {
  ref::Bayer ref;
  std::vector<uint8_t> bytes;     // 8-bit samples
  std::vector<uint16_t> words;    // 10/12-bit samples
};

// Calls value(y, x) in row-major order. Values must fit the storage type: a byte for 8-bit frames,
// 16 bits otherwise.
Frame makeFrame(int w, int h, int bits, const std::function<int(int, int)>& value) {
  Frame f{{w, h, std::vector<int>(static_cast<size_t>(w) * h)}, {}, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.ref.v[y * w + x] = value(y, x);
  if (bits == 8) f.bytes.assign(f.ref.v.begin(), f.ref.v.end());
  else f.words.assign(f.ref.v.begin(), f.ref.v.end());
  return f;
}

// Seeded per call so each failing case can be reproduced. Samples span the full range of the
// depth, for example 0 to 1023 at 10 bits.
Frame randomFrame(int w, int h, int bits, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(0, (1 << bits) - 1);
  return makeFrame(w, h, bits, [&](int, int) { return dist(rng); });
}

// Runs one exported kernel; the output starts as a canary so unwritten pixels show.
std::vector<uint8_t> runKernel(Method method, int bits, int ch, const Frame& f, int phase) {
  // m is the largest sample value, for example 4095 at 12 bits.
  const int w = f.ref.w, h = f.ref.h, m = (1 << bits) - 1;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * ch, 0xEE);
  // Exactly the scratch each kernel is sized for: A = 2wh rounded up to 128
  // for bilinear, 3A for Hamilton-Adams.
  const size_t a = (2u * w * h + 127) / 128 * 128;
  // For 37x33, 2wh = 2442 rounds up to 2560. The 0x5A fill is not zero, so a kernel that relied on
  // zeroed scratch would differ from the reference.
  std::vector<uint8_t> scratch(method == kHamilton ? 3 * a : a, 0x5A);
  void* s = scratch.data();
  const bool rgba = ch == 4;
  if (bits == 8) {
    const uint8_t* in = f.bytes.data();
    // Nearest takes no scratch.
    if (method == kNearest) (rgba ? LMBCFA_Nearest_RGBA_08U : LMBCFA_Nearest_RGB_08U)(in, w, h, phase, out.data(), m);
    if (method == kBilinear)
      (rgba ? LMBCFA_Bilinear_RGBA_08U : LMBCFA_Bilinear_RGB_08U)(in, w, h, phase, out.data(), m, s);
    if (method == kHamilton)
      (rgba ? LMBCFA_Hamilton_RGBA_08U : LMBCFA_Hamilton_RGB_08U)(in, w, h, phase, out.data(), m, s);
  } else {
    const uint16_t* in = f.words.data();
    if (method == kNearest)
      (rgba ? LMBCFA_Nearest_RGBA_16U : LMBCFA_Nearest_RGB_16U)(in, w, h, phase, out.data(), m, bits - 8);
    if (method == kBilinear)
      (rgba ? LMBCFA_Bilinear_RGBA_16U : LMBCFA_Bilinear_RGB_16U)(in, w, h, phase, out.data(), m, bits, s);
    if (method == kHamilton)
      (rgba ? LMBCFA_Hamilton_RGBA_16U : LMBCFA_Hamilton_RGB_16U)(in, w, h, phase, out.data(), m, bits, s);
  }
  return out;
}

// Every reference takes the shift bits - 8 and the channel count. It returns interleaved bytes in
// px, in the same layout the kernels write.
std::vector<uint8_t> reference(Method method, int bits, int ch, const Frame& f, int phase) {
  const int m = (1 << bits) - 1, shift = bits - 8;
  switch (method) {
    case kNearest: return ref::nearest(f.ref, phase, m, shift, ch).px;
    case kBilinear: return ref::bilinear(f.ref, phase, m, shift, ch).px;
    default: return ref::hamilton(f.ref, phase, m, shift, ch).px;
  }
}

// Returns an empty string when the vectors agree over got's length; otherwise it reports the first
// differing byte as position and channel. For example, with w = 4 and ch = 3, index 17 is pixel 5,
// which is x 1, y 1, channel 2.
std::string firstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int w, int ch) {
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      const size_t px = i / ch;
      return "pixel (x " + std::to_string(px % w) + ", y " + std::to_string(px / w) + ") channel " +
             std::to_string(i % ch) + ": got " + std::to_string(got[i]) + " want " + std::to_string(want[i]);
    }
  return "";
}

const char* kMethodNames[] = {"nearest", "bilinear", "hamilton"};

// Covers 3 methods x 3 depths x 2 layouts x 4 phases x 4 sizes = 288 frames, each with its own
// seed. ASSERT stops at the first mismatch, so the message names a single case.
TEST(ImagingDemosaicKernels, EveryKernelMatchesTheReferenceOnRandomFrames) {
  struct Size {
    int w, h;
  };
  // Even camera sizes, and odd ones whose last row/column repeat their neighbour block.
  const Size sizes[] = {{64, 48}, {40, 34}, {37, 33}, {33, 40}};
  unsigned seed = 1;
  for (Method method : {kNearest, kBilinear, kHamilton})
    for (int bits : {8, 10, 12})
      for (int ch : {3, 4})
        for (int phase = 0; phase < 4; ++phase)
          for (const Size& size : sizes) {
            const Frame f = randomFrame(size.w, size.h, bits, seed++);
            const auto got = runKernel(method, bits, ch, f, phase);
            const auto want = reference(method, bits, ch, f, phase);
            ASSERT_EQ(firstDifference(got, want, size.w, ch), "")
                << kMethodNames[method] << " " << bits << "-bit ch " << ch << " phase " << phase << " " << size.w
                << "x" << size.h;
          }
}

// Crosses widths 2 to 12 with heights 2, 5, 8 and 11, all as 12-bit RGBA at phase 1.
TEST(ImagingDemosaicKernels, SmallFramesStayInsideAndMatchTheReference) {
  // Direct kernel calls may pass frames smaller than two bands; every pixel is still written from inside the frame.
  unsigned seed = 500;
  for (Method method : {kNearest, kBilinear, kHamilton})
    for (int w = 2; w <= 12; ++w)
      for (int h = 2; h <= 12; h += 3) {
        const Frame f = randomFrame(w, h, 12, seed++);
        EXPECT_EQ(firstDifference(runKernel(method, 12, 4, f, 1), reference(method, 12, 4, f, 1), w, 4), "")
            << kMethodNames[method] << " " << w << "x" << h;
      }
}

TEST(ImagingDemosaicKernels, SmoothFramesMatchTheReferenceAtEveryGradientTie) {
  // Ramps and edges make the gradient comparisons tie and flip, which random data rarely does.
  const std::function<int(int, int)> patterns[] = {
      [](int y, int x) { return (x * 7 + y * 3) % 256; },
      [](int, int x) { return x < 20 ? 10 : 240; },
      [](int y, int) { return y < 17 ? 200 : 30; },
      [](int y, int x) { return ((x / 3 + y / 5) % 2) ? 250 : 5; },
  };
  for (const auto& pattern : patterns)
    for (Method method : {kBilinear, kHamilton})
      for (int phase = 0; phase < 4; ++phase) {
        // The same pattern is rebuilt for each phase, so it is read under each phase's colour
        // layout.
        const Frame f = makeFrame(48, 40, 8, pattern);
        EXPECT_EQ(firstDifference(runKernel(method, 8, 3, f, phase), reference(method, 8, 3, f, phase), 48, 3), "")
            << kMethodNames[method] << " phase " << phase;
      }
}

// A flat input has no gradients, so every colour byte must stay 100 for all three methods. The
// fourth byte of RGBA output is written as 0.
TEST(ImagingDemosaicKernels, UniformFrameGivesTheSameValueEverywhere) {
  for (Method method : {kNearest, kBilinear, kHamilton})
    for (int ch : {3, 4})
      for (int phase = 0; phase < 4; ++phase) {
        const Frame f = makeFrame(40, 36, 8, [](int, int) { return 100; });
        const auto out = runKernel(method, 8, ch, f, phase);
        for (size_t i = 0; i < out.size(); ++i)
          ASSERT_EQ(out[i], (ch == 4 && i % 4 == 3) ? 0 : 100) << kMethodNames[method] << " byte " << i;
      }
}

// 4095 is the 12-bit maximum and must map to 255 under every method.
TEST(ImagingDemosaicKernels, FullScale12BitGives255AndOverRangeCountsAsMaximum) {
  for (Method method : {kNearest, kBilinear, kHamilton}) {
    const Frame f = makeFrame(40, 40, 12, [](int, int) { return 4095; });
    for (uint8_t v : runKernel(method, 12, 3, f, 0)) ASSERT_EQ(v, 255) << kMethodNames[method];
  }
  // Nearest and the border band clamp each sample before use.
  const Frame over = makeFrame(40, 40, 12, [](int, int) { return 0xFFFF; });
  for (uint8_t v : runKernel(kNearest, 12, 3, over, 1)) ASSERT_EQ(v, 255);
  // Hamilton is checked only in green and only on rows 0, 3, 36 and 39, the first and last rows of
  // the 4-pixel band at each edge.
  const auto ham = runKernel(kHamilton, 12, 3, over, 1);
  for (int y : {0, 3, 36, 39})
    for (int x = 0; x < 40; ++x) ASSERT_EQ(ham[(y * 40 + x) * 3 + 1], 255);
}

// Checks the four pixels of the top-left block. Red and blue are shared by all four, while each
// row keeps its own green.
TEST(ImagingDemosaicKernels, NearestReplicatesEachBlock) {
  // Phase 0 block: G 10, R 20 / B 30, G 40.
  const Frame f = makeFrame(32, 32, 8, [](int y, int x) {
    static const int cell[2][2] = {{10, 20}, {30, 40}};
    return cell[y % 2][x % 2];
  });
  const auto out = runKernel(kNearest, 8, 3, f, 0);
  auto px = [&](int y, int x) { return std::vector<int>(&out[(y * 32 + x) * 3], &out[(y * 32 + x) * 3 + 3]); };
  EXPECT_EQ(px(0, 0), (std::vector<int>{20, 10, 30}));
  EXPECT_EQ(px(0, 1), (std::vector<int>{20, 10, 30}));
  EXPECT_EQ(px(1, 0), (std::vector<int>{20, 40, 30}));
  EXPECT_EQ(px(1, 1), (std::vector<int>{20, 40, 30}));
}

// The extra 5 at (11, 11) makes the diagonal sum 17 rather than 16, so the expected 4 shows that
// the average is truncated rather than rounded.
TEST(ImagingDemosaicKernels, BilinearAveragesAtAnRedSite) {
  // Phase 2: R at even rows and columns. Centre (10, 10): N = S = W = E = 8, diagonals 4, 4, 4, 5.
  const Frame f = makeFrame(32, 32, 8, [](int y, int x) {
    if (y == 10 && x == 10) return 50;
    if (y == 11 && x == 11) return 5;
    if ((y % 2) != (x % 2)) return 8;
    return 4;
  });
  const auto out = runKernel(kBilinear, 8, 3, f, 2);
  const uint8_t* p = &out[(10 * 32 + 10) * 3];
  EXPECT_EQ(p[0], 50);
  EXPECT_EQ(p[1], 8);
  EXPECT_EQ(p[2], 4);  // 17 >> 2
}

TEST(ImagingDemosaicKernels, HamiltonFollowsTheEdgeAndBlendsOnATie) {
  // Phase 2, R site at (10, 10). Columns change strongly left to right, rows not at all:
  // the vertical estimate wins.
  const Frame edge = makeFrame(32, 32, 8, [](int y, int x) {
    if ((y % 2) != (x % 2)) return x < 10 ? 20 : (x > 10 ? 220 : 120);  // green: vertical edge
    return x <= 10 ? 60 : 200;
  });
  // The west and east greens are 20 and 220. A result of 120, the value above and below, shows
  // that the vertical pair was used.
  const auto out = runKernel(kHamilton, 8, 3, edge, 2);
  // N = S = 120 (green at column 10), C = 60, N2 = S2 = 60: (2*240 + 120 - 120) >> 2 = 120.
  EXPECT_EQ(out[(10 * 32 + 10) * 3 + 1], 120);

  // Uniform neighbourhood: equal gradients, the >> 3 blend of both estimates.
  const Frame tie = makeFrame(32, 32, 8, [](int y, int x) {
    // The centre 80, against the 60 of the other red sites, gives equal second differences of 2*80
    // - 60 - 60 = 40 in both directions, so the gradients tie.
    if (y == 10 && x == 10) return 80;
    return ((y % 2) != (x % 2)) ? 100 : 60;
  });
  const auto t = runKernel(kHamilton, 8, 3, tie, 2);
  // (2*400 + (160-120) + (160-120)) >> 3 = 880 >> 3 = 110
  EXPECT_EQ(t[(10 * 32 + 10) * 3 + 1], 110);
}

// Phase 3 on a 64x64 frame: the first and last four rows and columns of both interpolators must
// equal nearest's output byte for byte.
TEST(ImagingDemosaicKernels, BorderBandEqualsNearestForBothInterpolators) {
  const Frame f = randomFrame(64, 64, 8, 99);
  const auto nearest = runKernel(kNearest, 8, 3, f, 3);
  for (Method method : {kBilinear, kHamilton}) {
    const auto out = runKernel(method, 8, 3, f, 3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        if (!(y < 4 || y >= 60 || x < 4 || x >= 60)) continue;
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(out[(y * 64 + x) * 3 + c], nearest[(y * 64 + x) * 3 + c]) << kMethodNames[method] << " " << x
                                                                               << "," << y;
      }
  }
}

// 6wh = 11520 bytes equals 3A here, since 2wh = 3840 is already a multiple of 128. The two runs
// differ only in the scratch fill, all zeros and then all 0xFF.
TEST(ImagingDemosaicKernels, ScratchLeftoversDoNotChangeTheResult) {
  const Frame f = randomFrame(48, 40, 12, 7);
  const int w = 48, h = 40;
  std::vector<uint8_t> a(w * h * 4), b(w * h * 4);
  std::vector<uint8_t> scratch(6 * w * h, 0x00);
  LMBCFA_Hamilton_RGBA_16U(f.words.data(), w, h, 0, a.data(), 4095, 12, scratch.data());
  std::fill(scratch.begin(), scratch.end(), 0xFF);
  LMBCFA_Hamilton_RGBA_16U(f.words.data(), w, h, 0, b.data(), 4095, 12, scratch.data());
  EXPECT_EQ(a, b);
}

}  // namespace
