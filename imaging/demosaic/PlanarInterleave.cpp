// Plain stores throughout: the caller usually reads the frame back soon
// (display, save), and non-temporal stores would push it out of the cache,
// costing more than the reads-for-ownership they save.
#include "PlanarInterleave.h"

#include "Avx2Pixels.h"

#ifdef LM_HAVE_AVX2_PIXELS
#define LM_HAVE_X86_PATHS 1
#endif

namespace lmbcfa {
namespace {

void interleaveHalvesPlain(const uint8_t* const even[3], const uint8_t* const odd[3], uint8_t* out, int pairs) {
  for (int i = 0; i < pairs; ++i)
    for (int c = 0; c < 3; ++c) {
      out[6 * i + c] = even[c][i];
      out[6 * i + 3 + c] = odd[c][i];
    }
}

#ifdef LM_HAVE_X86_PATHS
// Sixteen pairs per round: even and odd bytes of each channel zipped into 32
// pixels (lane 0 pixels 0-15, lane 1 pixels 16-31), then packed.
__attribute__((target("avx2"))) void interleaveHalvesWide(const uint8_t* const even[3], const uint8_t* const odd[3],
                                                          uint8_t* out, int pairs) {
  // Every round writes 96 bytes, so once the output is 32-byte aligned it
  // stays aligned: peel pairs until it is.
  int i = 0;
  const uintptr_t address = reinterpret_cast<uintptr_t>(out);
  if ((address & 1) == 0) {
    const int peel = static_cast<int>(((32 - (address & 31)) / 2 * 11) & 15);  // 6 peel = -address (mod 32)
    i = peel < pairs ? peel : pairs;
    interleaveHalvesPlain(even, odd, out, i);
  }
  const avx2::Rgb24Shuffles shuffles = avx2::rgb24Shuffles();
  for (; i + 16 <= pairs; i += 16) {
    __m256i v[3];
    for (int c = 0; c < 3; ++c) {
      const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(even[c] + i));
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(odd[c] + i));
      v[c] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi8(e, o)), _mm_unpackhi_epi8(e, o), 1);
    }
    avx2::storeRgb24(v, shuffles, out + 6 * i);
  }
  const uint8_t* const restEven[3] = {even[0] + i, even[1] + i, even[2] + i};
  const uint8_t* const restOdd[3] = {odd[0] + i, odd[1] + i, odd[2] + i};
  interleaveHalvesPlain(restEven, restOdd, out + 6 * i, pairs - i);
}

using InterleaveHalves = void (*)(const uint8_t* const[3], const uint8_t* const[3], uint8_t*, int);
InterleaveHalves pickInterleaveHalves() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? interleaveHalvesWide : interleaveHalvesPlain;
}

#endif

void interleaveHalvesRgbaPlain(const uint8_t* const even[3], const uint8_t* const odd[3], uint8_t* out, int pairs) {
  for (int i = 0; i < pairs; ++i)
    for (int c = 0; c < 3; ++c) {
      out[8 * i + c] = even[c][i];
      out[8 * i + 4 + c] = odd[c][i];
      out[8 * i + 3] = out[8 * i + 7] = 0;
    }
}

}  // namespace

void interleaveHalvesRgba(const uint8_t* const even[3], const uint8_t* const odd[3], uint8_t* out, int pairs) {
  int i = 0;
#ifdef LM_HAVE_X86_PATHS
  // Byte and word unpacking (SSE2, always present on x86-64): 16 pixels per round.
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= pairs; i += 8) {
    __m128i ch[3];
    for (int c = 0; c < 3; ++c)
      ch[c] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(even[c] + i)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(odd[c] + i)));
    const __m128i rgLo = _mm_unpacklo_epi8(ch[0], ch[1]), rgHi = _mm_unpackhi_epi8(ch[0], ch[1]);
    const __m128i b0Lo = _mm_unpacklo_epi8(ch[2], zero), b0Hi = _mm_unpackhi_epi8(ch[2], zero);
    const __m128i px[4] = {_mm_unpacklo_epi16(rgLo, b0Lo), _mm_unpackhi_epi16(rgLo, b0Lo),
                           _mm_unpacklo_epi16(rgHi, b0Hi), _mm_unpackhi_epi16(rgHi, b0Hi)};
    __m128i* o = reinterpret_cast<__m128i*>(out + 8 * i);
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(o + k, px[k]);
  }
#endif
  const uint8_t* const restEven[3] = {even[0] + i, even[1] + i, even[2] + i};
  const uint8_t* const restOdd[3] = {odd[0] + i, odd[1] + i, odd[2] + i};
  interleaveHalvesRgbaPlain(restEven, restOdd, out + 8 * i, pairs - i);
}

void interleaveHalvesRgb(const uint8_t* const even[3], const uint8_t* const odd[3], uint8_t* out, int pairs) {
#ifdef LM_HAVE_X86_PATHS
  static const InterleaveHalves chosen = pickInterleaveHalves();
  chosen(even, odd, out, pairs);
#else
  interleaveHalvesPlain(even, odd, out, pairs);
#endif
}

}  // namespace lmbcfa
