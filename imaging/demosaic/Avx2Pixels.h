// AVX2 helpers on 32 pixels held as one byte vector per channel (lane 0
// pixels 0-15, lane 1 pixels 16-31): exact floor averages and packing to
// 3- or 4-byte pixels. Only for functions compiled for AVX2.
#ifndef LM_AVX2_PIXELS_H
#define LM_AVX2_PIXELS_H

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <cstdint>

#define LM_HAVE_AVX2_PIXELS 1
#define LM_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace lmbcfa {
namespace avx2 {

// pavgb rounds up; taking the low bit of a ^ b back off gives the floor.
struct PairAverage {
  __m256i avg;   // floor((a + b) / 2)
  __m256i lost;   // (a ^ b): its low bit is the half the floor dropped
};
LM_AVX2 PairAverage floorAverage(__m256i a, __m256i b, __m256i one) {
  const __m256i lost = _mm256_xor_si256(a, b);
  return {_mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(lost, one)), lost};
}

// floor((a + b + c + d) / 4) from the pair averages: rounds up exactly when
// both pairs lost a half, else down.
LM_AVX2 __m256i floorAverage4(const PairAverage& ab, const PairAverage& cd, __m256i one) {
  const __m256i bothLost = _mm256_and_si256(ab.lost, cd.lost);
  const __m256i down = _mm256_andnot_si256(bothLost, _mm256_and_si256(_mm256_xor_si256(ab.avg, cd.avg), one));
  return _mm256_sub_epi8(_mm256_avg_epu8(ab.avg, cd.avg), down);
}

// Packing 16 pixels per lane to 48 bytes: each channel is first rotated so
// that, in every 16-byte chunk of the output, the byte at j comes from the
// channel whose turn it is there; then three masks pick the channel per byte
// (the channel at byte j of chunk k is (16 k + j) % 3 = (j + k) % 3).
struct Rgb24Tables {
  alignas(16) int8_t rotate[3][16];  // [channel][byte]: pixel index
  alignas(16) int8_t turn[3][16];    // [t][byte]: -1 where j % 3 == t
  constexpr Rgb24Tables() : rotate{}, turn{} {
    for (int j = 0; j < 16; ++j) {
      for (int c = 0; c < 3; ++c) {
        // Byte j of chunk k = (j - c - 16 k) % 3 == 0 holds pixel (16 k + j - c) / 3;
        // the chunk whose turn it is is k = (c - j) mod 3.
        const int k = ((c - j) % 3 + 3) % 3;
        rotate[c][j] = static_cast<int8_t>((16 * k + j - c) / 3);
      }
      for (int t = 0; t < 3; ++t) turn[t][j] = static_cast<int8_t>(j % 3 == t ? -1 : 0);
    }
  }
};
inline constexpr Rgb24Tables kRgb24Tables{};

struct Rgb24Shuffles {
  __m256i rotate[3], turn[3];
  __m256i alpha;  // the fourth byte of 4-byte pixels
};
LM_AVX2 __m256i broadcastRow(const int8_t (&row)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row)));
}
LM_AVX2 Rgb24Shuffles rgb24Shuffles(uint8_t alpha = 0) {
  Rgb24Shuffles s;
  s.alpha = _mm256_set1_epi8(static_cast<char>(alpha));
  for (int i = 0; i < 3; ++i) {
    s.rotate[i] = broadcastRow(kRgb24Tables.rotate[i]);
    s.turn[i] = broadcastRow(kRgb24Tables.turn[i]);
  }
  return s;
}

// 32 pixels to 96 bytes R, G, B (unaligned stores cost nothing extra on an
// aligned `out`).
LM_AVX2 void storeRgb24(const __m256i v[3], const Rgb24Shuffles& s, uint8_t* out) {
  const __m256i r = _mm256_shuffle_epi8(v[0], s.rotate[0]);
  const __m256i g = _mm256_shuffle_epi8(v[1], s.rotate[1]);
  const __m256i b = _mm256_shuffle_epi8(v[2], s.rotate[2]);
  // Chunk k: green where j % 3 == (1 - k) mod 3, blue where j % 3 == (2 - k) mod 3,
  // red elsewhere; picked as r ^ (r ^ g) ^ (r ^ b) under masks.
  const __m256i rg = _mm256_xor_si256(r, g), rb = _mm256_xor_si256(r, b);
  __m256i chunk[3];
  for (int k = 0; k < 3; ++k)
    chunk[k] = _mm256_xor_si256(_mm256_xor_si256(r, _mm256_and_si256(rg, s.turn[(4 - k) % 3])),
                                _mm256_and_si256(rb, s.turn[(5 - k) % 3]));
  const __m256i lo = _mm256_permute2x128_si256(chunk[0], chunk[1], 0x20);
  const __m256i mid = _mm256_permute2x128_si256(chunk[2], chunk[0], 0x30);
  const __m256i hi = _mm256_permute2x128_si256(chunk[1], chunk[2], 0x31);
  __m256i* o = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(o, lo);
  _mm256_storeu_si256(o + 1, mid);
  _mm256_storeu_si256(o + 2, hi);
}

// 32 pixels to 128 bytes R, G, B, 0.
LM_AVX2 void storeRgba32(const __m256i v[3], uint8_t* out, __m256i alpha = _mm256_setzero_si256()) {
  const __m256i rgLo = _mm256_unpacklo_epi8(v[0], v[1]), rgHi = _mm256_unpackhi_epi8(v[0], v[1]);
  const __m256i b0Lo = _mm256_unpacklo_epi8(v[2], alpha), b0Hi = _mm256_unpackhi_epi8(v[2], alpha);
  // Pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27, 12-15 | 28-31.
  const __m256i q0 = _mm256_unpacklo_epi16(rgLo, b0Lo), q1 = _mm256_unpackhi_epi16(rgLo, b0Lo);
  const __m256i q2 = _mm256_unpacklo_epi16(rgHi, b0Hi), q3 = _mm256_unpackhi_epi16(rgHi, b0Hi);
  const __m256i px[4] = {_mm256_permute2x128_si256(q0, q1, 0x20), _mm256_permute2x128_si256(q2, q3, 0x20),
                         _mm256_permute2x128_si256(q0, q1, 0x31), _mm256_permute2x128_si256(q2, q3, 0x31)};
  __m256i* o = reinterpret_cast<__m256i*>(out);
  for (int k = 0; k < 4; ++k) _mm256_storeu_si256(o + k, px[k]);
}

}  // namespace avx2
}  // namespace lmbcfa

#endif
#endif
