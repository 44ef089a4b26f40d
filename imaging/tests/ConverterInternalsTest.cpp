// Converter operations no LM_MP_ path reaches: packed 4:2:2 to planar 4:2:0 and
// the 32-bit BMP writer, exercised on the converter class itself.
#include <gtest/gtest.h>

#include <vector>

#include "ColorCvtModule.h"

namespace {

using lmimaging::ColorCvtModule;

// A 4x2 frame gives 8 luma bytes plus a 2x1 V plane and a 2x1 U plane, 12 in all. Chroma is taken
// from row 0 only, so none of row 1's 150, 250, 151 or 251 may appear in the output.
TEST(ImagingConverterInternals, PackedYuvToPlanarTakesEvenRowChroma) {
  ColorCvtModule cvt;
  const int w = 4, h = 2;
  // Y U Y V per pixel pair; row 1 carries different chroma that must be ignored.
  std::vector<uint8_t> yuyv = {10, 100, 11, 200, 12, 101, 13, 201,   // row 0
                               20, 150, 21, 250, 22, 151, 23, 251};  // row 1
  // Filled with 0xEE so that any byte the converter leaves unwritten breaks the whole-vector
  // comparison below.
  std::vector<uint8_t> out(w * h * 3 / 2, 0xEE);
  uint32_t len = 0;
  ASSERT_EQ(cvt.YUYV_to_YV12(yuyv.data(), static_cast<uint32_t>(yuyv.size()), w, h, out.data(),
                             static_cast<uint32_t>(out.size()), &len),
            LM_MP_OK);
  EXPECT_EQ(len, 12u);
  // The luma rows are copied in order, and the V samples (200, 201) come before the U samples
  // (100, 101).
  EXPECT_EQ(out, (std::vector<uint8_t>{10, 11, 12, 13, 20, 21, 22, 23, 200, 201, 100, 101}));

  // These are the same samples as above with each pair reordered U Y V Y, so the expected output
  // is identical.
  std::vector<uint8_t> uyvy = {100, 10, 200, 11, 101, 12, 201, 13, 150, 20, 250, 21, 151, 22, 251, 23};
  ASSERT_EQ(cvt.UYVY_to_YV12(uyvy.data(), 16, w, h, out.data(), 12, &len), LM_MP_OK);
  EXPECT_EQ(out, (std::vector<uint8_t>{10, 11, 12, 13, 20, 21, 22, 23, 200, 201, 100, 101}));

  // Each row spoils one limit: an odd width, an odd height, a source one byte short of w*h*2 = 16,
  // and a destination one byte short of 12.
  const struct {
    uint16_t w, h;
    uint32_t srcLen, dstSize;
  } refused[] = {{3, 2, 16, 12}, {4, 1, 16, 12}, {4, 2, 15, 12}, {4, 2, 16, 11}};
  for (const auto& r : refused)
    EXPECT_EQ(cvt.YUYV_to_YV12(yuyv.data(), r.srcLen, r.w, r.h, out.data(), r.dstSize, &len), LM_MP_E_PARAM);
}

// A 2x2 RGBA frame needs the 54-byte header plus 16 pixel bytes, 70 in total.
TEST(ImagingConverterInternals, ThirtyTwoBitBmp) {
  ColorCvtModule cvt;
  std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};  // 2 x 2
  std::vector<uint8_t> out(70, 0xEE);
  lmimaging::_LM_COLOR_CONVERT_PARAM_ p{};
  p.enPixelType = LM_PIXEL_RGBA32;
  p.pData = rgba.data();
  p.nDataLen = 16;
  p.nWidth = 2;
  p.nHeight = 2;
  p.pOutBuffer = out.data();
  p.nOutBufferSize = 69;
  EXPECT_EQ(cvt.RGBA_BMP(&p), LM_MP_E_BUFSIZE);
  // The required length is reported even when the buffer is refused, so a caller can size a retry
  // from it.
  EXPECT_EQ(p.nOutLen, 70u);
  p.nOutBufferSize = 70;
  ASSERT_EQ(cvt.RGBA_BMP(&p), LM_MP_OK);
  EXPECT_EQ(out[28], 32);  // bits per pixel
  // Pixel data starts at offset 54. Its first 8 bytes are the source's second row, in the byte
  // order given.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 54, out.begin() + 62),
            (std::vector<uint8_t>{9, 10, 11, 12, 13, 14, 15, 16}));  // bottom row first
}

// The RGB24 record carries 11 bytes where 2x2x3 = 12 are needed, with a quality of 80 set
// alongside.
TEST(ImagingConverterInternals, WritersRefuseNullRecordsAndShortFrames) {
  ColorCvtModule cvt;
  EXPECT_EQ(cvt.RGB8_BMP(nullptr), LM_MP_E_PARAM);
  EXPECT_EQ(cvt.RGB24_BMP(nullptr), LM_MP_E_PARAM);
  EXPECT_EQ(cvt.JpegCompress(nullptr), LM_MP_E_PARAM);
  std::vector<uint8_t> data(11), out(2000);
  lmimaging::_LM_COLOR_CONVERT_PARAM_ p{};
  p.enPixelType = LM_PIXEL_RGB24;
  p.pData = data.data();
  p.nDataLen = 11;  // 2 x 2 needs 12
  p.nWidth = 2;
  p.nHeight = 2;
  p.pOutBuffer = out.data();
  p.nOutBufferSize = 2000;
  p.nJpgQuality = 80;
  EXPECT_EQ(cvt.RGB24_BMP(&p), LM_MP_E_PARAM);
  EXPECT_EQ(cvt.JpegCompress(&p), LM_MP_E_PARAM);
}

}  // namespace
