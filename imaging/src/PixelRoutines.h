// The converter's own per-pixel routines: pure loops over caller bytes, written
// so the compiler vectorises them. 16-bit words are little-endian and may sit
// at any address.
#ifndef LM_PIXEL_ROUTINES_H
#define LM_PIXEL_ROUTINES_H

#include <cstddef>
#include <cstdint>

namespace lmimaging {

// To 12-bit Bayer words (n pixels; packed forms take n / 2 three-byte groups).
void bayer8ToBayer12(const uint8_t* src, size_t n, uint8_t* dst);
void bayer10ToBayer12(const uint8_t* src, size_t n, uint8_t* dst);
void bayer12PackedToBayer12(const uint8_t* src, size_t n, uint8_t* dst);
void bayer10PackedToBayer12(const uint8_t* src, size_t n, uint8_t* dst);

// To 8-bit grey: unpacked words shifted right (2 for 10-bit, 4 for 12-bit), or
// the high bytes (bytes 0 and 2 of each group) of a packed frame.
void monoWordsToMono8(const uint8_t* src, size_t n, int shift, uint8_t* dst);
void monoPackedToMono8(const uint8_t* src, size_t n, uint8_t* dst);

// Four-byte pixels to R, G, B: bytes 0, 1, 2 (RGBA) or 2, 1, 0 (BGRA).
void rgbaToRgb24(const uint8_t* src, size_t n, uint8_t* dst);
void bgraToRgb24(const uint8_t* src, size_t n, uint8_t* dst);

// Exchanges bytes 0 and 2 of every 3-byte pixel in place.
void swapRedBlue24(uint8_t* data, size_t n);

}  // namespace lmimaging

#endif
