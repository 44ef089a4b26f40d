/*
 * Repacks RGB24 and RGBA pixel runs into B, G, R, A bytes and thins texel planes by fixed steps.
 * Each public packer picks, once per process, either a scalar loop or an SSSE3 byte-shuffle loop,
 * depending on what the running processor reports. The shuffle loops convert 16 pixels per step
 * and pass the last n mod 16 pixels to the scalar loop. ReducePlane copies every nStepX-th texel
 * of every nStepY-th row without filtering.
 */
#include "PixelPacking.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only marks that the compiler can build the SSSE3 versions; whether they run is still decided at
// run time in Choose.
#define KV_HAVE_SSSE3 1
#endif

namespace kvpixel {

namespace {

void Rgb24ToBgraPlain(const uint8_t* pSrc, size_t n, uint8_t* pDst) {
  for (size_t i = 0; i < n; ++i, pSrc += 3, pDst += 4) {
    pDst[0] = pSrc[2];
    pDst[1] = pSrc[1];
    pDst[2] = pSrc[0];
    pDst[3] = 0xff;
  }
}

// Saving r before the stores lets pSrc and pDst be the same buffer, since pDst[0] overwrites the
// red byte.
void RgbaToBgraPlain(const uint8_t* pSrc, size_t n, uint8_t* pDst) {
  for (size_t i = 0; i < n; ++i, pSrc += 4, pDst += 4) {
    const uint8_t r = pSrc[0];
    pDst[0] = pSrc[2];
    pDst[1] = pSrc[1];
    pDst[2] = r;
    pDst[3] = pSrc[3];
  }
}

#ifdef KV_HAVE_SSSE3
__attribute__((target("ssse3"))) void RgbaToBgraSsse3(const uint8_t* pSrc, size_t n, uint8_t* pDst) {
  // Within each four-byte pixel, bytes 0 and 2 swap and bytes 1 and 3 stay, so one shuffle
  // converts four pixels; four registers make 16 pixels, 64 bytes, per step.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  size_t i = 0;
  for (; i + 16 <= n; i += 16, pSrc += 64, pDst += 64) {
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc) + k);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst) + k, _mm_shuffle_epi8(v, order));
    }
  }
  // The pointers have already moved past the vector part, so the scalar loop handles only the last
  // n - i pixels, fewer than 16.
  RgbaToBgraPlain(pSrc, n - i, pDst);
}

// Sixteen pixels a step: three 16-byte loads hold 48 bytes, four pixels each
// come into place with one byte shuffle.
__attribute__((target("ssse3"))) void Rgb24ToBgraSsse3(const uint8_t* pSrc, size_t n, uint8_t* pDst) {
  // An index of -1 has its high bit set, so pshufb writes zero into each alpha byte, and the OR
  // with alpha then sets it to 0xff; source bytes 12 to 15 of each register are ignored.
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  size_t i = 0;
  for (; i + 16 <= n; i += 16, pSrc += 48, pDst += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 32));
    const __m128i p0 = a;                         // bytes 0..11
    // alignr joins b above a and shifts right by 12 bytes, so source byte 12 lands in lane 0,
    // where the shuffle expects the first pixel.
    const __m128i p1 = _mm_alignr_epi8(b, a, 12);  // bytes 12..23
    const __m128i p2 = _mm_alignr_epi8(c, b, 8);   // bytes 24..35
    // c holds source bytes 32 to 47, so shifting it right by 4 puts byte 36 in lane 0; the three
    // loads stay inside this step's 48 bytes.
    const __m128i p3 = _mm_srli_si128(c, 4);       // bytes 36..47
    __m128i* out = reinterpret_cast<__m128i*>(pDst);
    _mm_storeu_si128(out + 0, _mm_or_si128(_mm_shuffle_epi8(p0, order), alpha));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_shuffle_epi8(p1, order), alpha));
    _mm_storeu_si128(out + 2, _mm_or_si128(_mm_shuffle_epi8(p2, order), alpha));
    _mm_storeu_si128(out + 3, _mm_or_si128(_mm_shuffle_epi8(p3, order), alpha));
  }
  Rgb24ToBgraPlain(pSrc, n - i, pDst);
}
#endif

using Packer = void (*)(const uint8_t*, size_t, uint8_t*);

// The byte-shuffle packer where the processor has the instruction, else the plain one.
Packer Choose(Packer plain, Packer shuffle) {
#ifdef KV_HAVE_SSSE3
  // __builtin_cpu_supports needs the CPU data set up first, and this can run before static
  // constructors have done so.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) return shuffle;
#endif
  (void)shuffle;
  return plain;
}

#ifndef KV_HAVE_SSSE3
// With these null values the Choose calls compile on other processors, where Choose never returns
// its second argument.
constexpr Packer Rgb24ToBgraSsse3 = nullptr;
constexpr Packer RgbaToBgraSsse3 = nullptr;
#endif

}  // namespace

void Rgb24ToBgra(const uint8_t* pSrc, size_t n, uint8_t* pDst) {
  // The function-local static calls Choose only on the first call, and C++11 makes that first
  // initialisation thread-safe.
  static const Packer pack = Choose(Rgb24ToBgraPlain, Rgb24ToBgraSsse3);
  pack(pSrc, n, pDst);
}

void RgbaToBgra(const uint8_t* pSrc, size_t n, uint8_t* pDst) {
  static const Packer pack = Choose(RgbaToBgraPlain, RgbaToBgraSsse3);
  pack(pSrc, n, pDst);
}

void ReducePlane(const uint8_t* pSrc, unsigned int nSrcWidth, unsigned int nBytes, unsigned int nStepX,
                 unsigned int nStepY, uint8_t* pDst, unsigned int nDstWidth, unsigned int nDstHeight) {
  // The sizes are kept in size_t so row and texel offsets of large planes do not wrap in unsigned
  // int arithmetic.
  const size_t nSrcRow = static_cast<size_t>(nSrcWidth) * nBytes;
  for (unsigned int y = 0; y < nDstHeight; ++y) {
    // Example: nStepX = nStepY = 2 and nBytes = 1 make output texel (3, 1) a copy of source row 2,
    // column 6.
    const uint8_t* pRow = pSrc + static_cast<size_t>(y) * nStepY * nSrcRow;
    for (unsigned int x = 0; x < nDstWidth; ++x, pDst += nBytes) {
      const uint8_t* pTexel = pRow + static_cast<size_t>(x) * nStepX * nBytes;
      for (unsigned int b = 0; b < nBytes; ++b) pDst[b] = pTexel[b];
    }
  }
}

}  // namespace kvpixel
