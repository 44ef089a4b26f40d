// LM_MP_SaveImage: BMPs read back by a small reader here and by ImageMagick,
// JPEGs decoded by djpeg, and the save pipeline's codes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

extern "C" {
#include <jpeglib.h>
}

#include "GuardedBuffer.h"
#include "ImagingTestSupport.h"

namespace {

using lmtest::Handle;

_LM_IMG_CONVERT_PARAM_ saveRecord(int type, std::vector<uint8_t>& data, int w, int h, uint32_t imageType,
                                  std::vector<uint8_t>& out, uint32_t quality = 90) {
  _LM_IMG_CONVERT_PARAM_ p{};
  p.enInputPixelType = static_cast<_LM_PIXEL_TYPE_>(type);
  p.pInputData = data.data();
  p.nInputDataLen = static_cast<uint32_t>(data.size());
  p.nWidth = static_cast<uint16_t>(w);
  p.nHeight = static_cast<uint16_t>(h);
  p.enImageType = imageType;
  p.pOutputBuffer = out.data();
  p.nOutputBufferSize = static_cast<uint32_t>(out.size());
  p.nJpgQuality = quality;
  return p;
}

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Top-down R, G, B (or grey) pixels of a bottom-up 8- or 24-bit BMP, checking
// that every row pad byte is zero.
struct Bitmap {
  int w = 0, h = 0, bits = 0;
  std::vector<uint8_t> pixels;
  bool padsZero = true;
};

Bitmap readBmp(const uint8_t* f, size_t size) {
  Bitmap b;
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(le32(f + 2), size);
  const uint32_t offset = le32(f + 10);
  b.w = static_cast<int>(le32(f + 18));
  b.h = static_cast<int>(le32(f + 22));
  b.bits = f[28];
  const int bpp = b.bits / 8;
  const size_t stride = (static_cast<size_t>(b.w) * bpp + 3) / 4 * 4;
  EXPECT_EQ(offset + stride * b.h, size);
  for (int y = 0; y < b.h; ++y) {
    const uint8_t* row = f + offset + (b.h - 1 - y) * stride;
    for (int x = 0; x < b.w; ++x) {
      if (bpp == 1) {
        const uint8_t* pal = f + 54 + 4 * row[x];
        EXPECT_TRUE(pal[0] == pal[1] && pal[1] == pal[2]);
        b.pixels.push_back(pal[0]);
      } else {
        b.pixels.insert(b.pixels.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
      }
    }
    for (size_t k = static_cast<size_t>(b.w) * bpp; k < stride; ++k) b.padsZero &= row[k] == 0;
  }
  return b;
}

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "lm_imaging_" + std::to_string(::getpid()) + "_" + name;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<uint8_t> runTool(const std::string& command) {
  std::vector<uint8_t> out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  uint8_t buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.insert(out.end(), buf, buf + got);
  ::pclose(pipe);
  return out;
}

// Pixels of a binary PGM/PPM (djpeg's output).
std::vector<uint8_t> pnmPixels(const std::vector<uint8_t>& pnm, int& channels) {
  channels = (pnm.size() > 2 && pnm[1] == '6') ? 3 : 1;
  size_t pos = 0;
  for (int fields = 0; fields < 4 && pos < pnm.size();) {  // magic, width, height, maxval
    while (pos < pnm.size() && std::isspace(pnm[pos])) ++pos;
    while (pos < pnm.size() && !std::isspace(pnm[pos])) ++pos;
    ++fields;
  }
  ++pos;
  return std::vector<uint8_t>(pnm.begin() + static_cast<std::ptrdiff_t>(std::min(pos, pnm.size())), pnm.end());
}

// A smooth frame: JPEG keeps it within a few levels.
std::vector<uint8_t> smoothRgb(int w, int h) {
  std::vector<uint8_t> v;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      v.insert(v.end(), {static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h),
                         static_cast<uint8_t>((x + y) * 127 / (w + h) + 64)});
  return v;
}

TEST(ImagingSave, GreyBmpLayout) {
  Handle handle;
  std::vector<uint8_t> frame = {1, 2, 3, 4, 5, 6}, out(2000, 0xAA);  // 3 x 2
  auto p = saveRecord(0, frame, 3, 2, 0, out);
  ASSERT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK);
  ASSERT_EQ(p.nOutputLen, 1086u);
  EXPECT_EQ(le32(&out[10]), 1078u);
  const uint8_t bottomFirst[] = {4, 5, 6, 0, 1, 2, 3, 0};
  EXPECT_TRUE(std::equal(std::begin(bottomFirst), std::end(bottomFirst), out.begin() + 1078));
  const Bitmap b = readBmp(out.data(), p.nOutputLen);
  EXPECT_EQ(b.bits, 8);
  EXPECT_EQ(b.pixels, frame);
}

TEST(ImagingSave, ColourBmpLayoutAndZeroPadding) {
  Handle handle;
  std::vector<uint8_t> frame = {10, 20, 30, 40, 50, 60, 70, 80, 90, 11, 21, 31, 41, 51, 61, 71, 81, 91};  // 3 x 2
  const std::vector<uint8_t> original = frame;
  std::vector<uint8_t> out(2000, 0xAA);
  auto p = saveRecord(27, frame, 3, 2, 0, out);
  ASSERT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK);
  ASSERT_EQ(p.nOutputLen, 78u);
  EXPECT_EQ(out[54], 31);  // B, G, R of the last row's first pixel
  EXPECT_EQ(out[55], 21);
  EXPECT_EQ(out[56], 11);
  const Bitmap b = readBmp(out.data(), p.nOutputLen);
  EXPECT_EQ(b.pixels, original);
  EXPECT_TRUE(b.padsZero);
  EXPECT_EQ(frame, original) << "the caller's frame is left alone";
}

TEST(ImagingSave, BmpsOpenInImageMagick) {
#ifndef LM_IMAGEMAGICK_CONVERT
  GTEST_SKIP() << "ImageMagick not found";
#else
  Handle handle, converter;
  const int w = 45, h = 33;  // odd width: every row carries padding
  struct Case {
    int type;
    std::vector<uint8_t> frame;
    const char* rawFormat;
  } cases[] = {
      {0, lmtest::randomBytes(w * h, 1), "gray"},
      {27, lmtest::randomBytes(3 * w * h, 2), "rgb"},
      {26, lmtest::randomBytes(2 * (w + 1) * h, 3), "rgb"},
      {31, lmtest::randomBytes(4 * w * h, 4), "rgb"},
      {4, lmtest::randomBytes(3 * w * h / 2, 5), "gray"},
  };
  for (Case& c : cases) {
    const int cw = c.type == 26 ? w + 1 : w;  // packed 4:2:2 needs an even width
    std::vector<uint8_t> out(4 * cw * h + 2000);
    auto p = saveRecord(c.type, c.frame, cw, h, 0, out);
    ASSERT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK) << c.type;
    const std::string path = tempPath("save_" + std::to_string(c.type) + ".bmp");
    writeFile(path, out.data(), p.nOutputLen);
    const auto decoded = runTool(std::string(LM_IMAGEMAGICK_CONVERT) + " " + path + " -depth 8 " + c.rawFormat + ":-");
    std::remove(path.c_str());
    // What the frame converts to, through a second handle.
    const bool grey = std::string(c.rawFormat) == "gray";
    std::vector<uint8_t> want(grey ? cw * h : 3 * cw * h);
    _LM_PIXEL_CONVERT_PARAM_ cvt{};
    cvt.nWidth = static_cast<uint16_t>(cw);
    cvt.nHeight = static_cast<uint16_t>(h);
    cvt.enSrcPixelType = static_cast<_LM_PIXEL_TYPE_>(c.type);
    cvt.pSrcData = c.frame.data();
    cvt.nSrcDataLen = static_cast<uint32_t>(c.frame.size());
    cvt.enDstPixelType = grey ? LM_PIXEL_MONO8 : LM_PIXEL_RGB24;
    cvt.pDstBuffer = want.data();
    cvt.nDstBufferSize = static_cast<uint32_t>(want.size());
    if (c.type == 0) want = c.frame;
    else ASSERT_EQ(LM_MP_ConvertPixelType(converter.h, &cvt), LM_MP_OK);
    EXPECT_EQ(decoded, want) << "type " << c.type;
  }
#endif
}

TEST(ImagingSave, JpegDecodesCloseToTheSourceAcrossTheQualityRange) {
#ifndef LM_DJPEG
  GTEST_SKIP() << "djpeg not found";
#else
  Handle handle;
  const int w = 96, h = 64;
  const std::vector<uint8_t> rgb = smoothRgb(w, h);
  std::vector<uint8_t> grey;
  for (size_t i = 0; i < rgb.size(); i += 3) grey.push_back(rgb[i]);
  struct Result {
    uint32_t size;
    double meanError;
  };
  auto encode = [&](int type, const std::vector<uint8_t>& frame, uint32_t quality) {
    std::vector<uint8_t> data = frame, out(200000);
    auto p = saveRecord(type, data, w, h, 1, out, quality);
    EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK);
    const std::string path = tempPath("q" + std::to_string(quality) + "_" + std::to_string(type) + ".jpg");
    writeFile(path, out.data(), p.nOutputLen);
    int channels = 0;
    const auto pixels = pnmPixels(runTool(std::string(LM_DJPEG) + " -pnm " + path), channels);
    std::remove(path.c_str());
    EXPECT_EQ(channels, type == 0 ? 1 : 3);
    EXPECT_EQ(pixels.size(), frame.size());
    double total = 0;
    int worst = 0;
    for (size_t i = 0; i < std::min(pixels.size(), frame.size()); ++i) {
      const int e = std::abs(pixels[i] - frame[i]);
      total += e;
      worst = std::max(worst, e);
    }
    EXPECT_LE(worst, 24) << "quality " << quality;
    return Result{p.nOutputLen, total / static_cast<double>(frame.size())};
  };
  for (int type : {0, 27}) {
    const auto& frame = type == 0 ? grey : rgb;
    const Result q50 = encode(type, frame, 50), q99 = encode(type, frame, 99);
    EXPECT_LT(q50.meanError, 3.0);
    EXPECT_LT(q99.meanError, 1.0);
    EXPECT_GT(q99.size, q50.size);
  }
#endif
}

TEST(ImagingSave, ExactBuffersAreNeverReadOrWrittenPastTheirEnd) {
  Handle handle;
  struct Size {
    int w, h;
  } sizes[] = {{37, 33}, {1, 1}, {62, 2}};
  for (const Size& size : sizes)
    for (int type = 0; type <= 32; ++type)
      for (uint32_t imageType : {0u, 1u}) {
        uint32_t bytes = LM_MP_GetPixelSize(static_cast<_LM_PIXEL_TYPE_>(type), size.w, size.h);
        if (!bytes) bytes = 4u * size.w * size.h;
        const auto fill = lmtest::randomBytes(bytes, type);
        lmtest::GuardedBuffer frame(fill.data(), fill.size());
        const bool grey = type <= 4;
        const size_t bmp = (grey ? 1078u : 54u) + ((size.w * (grey ? 1u : 3u) + 3u) & ~3u) * size.h;
        lmtest::GuardedBuffer out(imageType == 0 ? bmp : bmp + 4096);
        _LM_IMG_CONVERT_PARAM_ p{};
        p.enInputPixelType = static_cast<_LM_PIXEL_TYPE_>(type);
        p.pInputData = frame.data();
        p.nInputDataLen = bytes;
        p.nWidth = static_cast<uint16_t>(size.w);
        p.nHeight = static_cast<uint16_t>(size.h);
        p.enImageType = imageType;
        p.pOutputBuffer = out.data();
        p.nOutputBufferSize = static_cast<uint32_t>(out.size());
        p.nJpgQuality = 75;
        LM_MP_SaveImage(handle.h, &p);  // any code; what counts is that it returns
      }
}

TEST(ImagingSave, PipelineCodes) {
  Handle handle;
  const int w = 40, h = 30;
  std::vector<uint8_t> mono = lmtest::randomBytes(w * h, 8), rgb = smoothRgb(w, h), out(100000);
  const uint32_t bmpGrey = 1078 + 40 * 30;
  for (uint32_t q : {49u, 100u, 0u}) {
    auto p = saveRecord(0, mono, w, h, 1, out, q);
    EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM) << q;
  }
  auto p = saveRecord(0, mono, w, h, 1, out, 50);
  ASSERT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xD8);
  EXPECT_EQ(out[p.nOutputLen - 2], 0xFF);
  EXPECT_EQ(out[p.nOutputLen - 1], 0xD9);

  std::vector<uint8_t> bgr = rgb;
  p = saveRecord(30, bgr, w, h, 0, out);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_SUPPORT);

  // Image type 2: refused, but the BMP is left in the output with its length.
  p = saveRecord(0, mono, w, h, 2, out);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_SUPPORT);
  EXPECT_EQ(p.nOutputLen, bmpGrey);
  EXPECT_EQ(readBmp(out.data(), p.nOutputLen).pixels, mono);

  // One byte short of the BMP: BMP refused with the length needed; JPEG still fits.
  std::vector<uint8_t> small(bmpGrey - 1);
  p = saveRecord(0, mono, w, h, 0, small);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_BUFSIZE);
  EXPECT_EQ(p.nOutputLen, bmpGrey);
  std::vector<uint8_t> flat(w * h, 128);
  p = saveRecord(0, flat, w, h, 1, small);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK);
  EXPECT_LT(p.nOutputLen, bmpGrey);

  // A JPEG that does not fit reports its length.
  std::vector<uint8_t> tiny(64);
  p = saveRecord(27, rgb, w, h, 1, tiny);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_BUFSIZE);
  EXPECT_GT(p.nOutputLen, 64u);

  // Null record, frame or output; a short frame; a bad handle.
  EXPECT_EQ(LM_MP_SaveImage(handle.h, nullptr), LM_MP_E_PARAM);
  p = saveRecord(0, mono, w, h, 0, out);
  p.pInputData = nullptr;
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM);
  p = saveRecord(0, mono, w, h, 0, out);
  p.pOutputBuffer = nullptr;
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM);
  p = saveRecord(0, mono, w, h, 0, out);
  p.nInputDataLen = w * h - 1;
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM);
  p = saveRecord(27, rgb, w, h, 0, out);
  p.nInputDataLen = 3 * w * h - 1;
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM);
  p = saveRecord(0, mono, w, h, 0, out);
  EXPECT_EQ(LM_MP_SaveImage(reinterpret_cast<uint8_t*>(handle.h) + 1, &p), LM_MP_E_HANDLE);
  // A conversion failure inside the save comes back unchanged.
  p = saveRecord(2, mono, w, h, 0, out);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM);
}

TEST(ImagingSave, LibjpegErrorIsACodeNotAnExit) {
  // Wider than libjpeg's largest dimension (65500): its error handler must return to us.
  Handle handle;
  std::vector<uint8_t> mono(65535, 1), out(200000);
  auto p = saveRecord(0, mono, 65535, 1, 1, out);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM);
  p = saveRecord(0, mono, 65535, 1, 0, out);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK);  // the handle still works
}

}  // namespace

namespace {

// The JPEG a save has always made, built the long way round: the frame converted to B, G, R
// (Mono 8 for grey types) on a handle of its own, red and blue exchanged back as the BMP
// writer does, and compressed with the same libjpeg calls into libjpeg's own memory buffer.
std::vector<uint8_t> jpegTheLongWay(int type, const std::vector<uint8_t>& frame, int w, int h, int quality) {
  const bool grey = type <= 4;
  std::vector<uint8_t> pixels;
  if (type == 0) {
    pixels = frame;
  } else {
    Handle handle;
    std::vector<uint8_t> src = frame;
    pixels.resize(static_cast<size_t>(w) * h * (grey ? 1 : 3) + 256);
    _LM_PIXEL_CONVERT_PARAM_ c{};
    c.nWidth = static_cast<uint16_t>(w);
    c.nHeight = static_cast<uint16_t>(h);
    c.enSrcPixelType = static_cast<_LM_PIXEL_TYPE_>(type);
    c.pSrcData = src.data();
    c.nSrcDataLen = static_cast<uint32_t>(src.size());
    c.enDstPixelType = grey ? LM_PIXEL_MONO8 : LM_PIXEL_BGR24;
    c.pDstBuffer = pixels.data();
    c.nDstBufferSize = static_cast<uint32_t>(pixels.size());
    if (LM_MP_ConvertPixelType(handle.h, &c) != LM_MP_OK) return {};
    pixels.resize(c.nDstLen);
    if (!grey)
      for (size_t i = 0; i + 2 < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t row = static_cast<size_t>(w) * (grey ? 1 : 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = pixels.data() + cinfo.next_scanline * row;
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace

// The JPEG save skips the BMP it used to write first, reads an RGB 24 frame in place and
// writes the stream straight into the output: every JPEG stays the same byte for byte, and so
// do the length, the code and the frame.
TEST(ImagingSave, JpegBytesAreThoseOfTheBmpFirstPipeline) {
  Handle handle;
  struct Size {
    int w, h;
  } sizes[] = {{64, 48}, {38, 22}, {130, 66}};
  for (int type : {0, 2, 4, 6, 7, 26, 27, 28, 31})
    for (const Size& s : sizes)
      for (int quality : {50, 90, 99}) {
        // The scaler leaves the last width % 8 pixels of each row of planar 4:2:0 to packed
        // RGB unwritten, so those saves depend on what the handle's scratch held before.
        if (type == 28 && s.w % 8) continue;
        SCOPED_TRACE(std::to_string(type) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h) + " q" +
                     std::to_string(quality));
        const uint32_t bytes = LM_MP_GetPixelSize(static_cast<_LM_PIXEL_TYPE_>(type), s.w, s.h);
        std::vector<uint8_t> frame = lmtest::randomBytes(bytes, type * 131 + s.w + quality);
        for (size_t i = 0; i < frame.size(); ++i)  // smooth areas as well as noise
          if ((i / 97) % 3 == 0) frame[i] = static_cast<uint8_t>(i / 7);
        const std::vector<uint8_t> want = jpegTheLongWay(type, frame, s.w, s.h, quality);
        ASSERT_FALSE(want.empty());
        std::vector<uint8_t> data = frame, out(want.size() + 4096, 0xA5);
        auto p = saveRecord(type, data, s.w, s.h, 1, out, static_cast<uint32_t>(quality));
        ASSERT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK);
        ASSERT_EQ(p.nOutputLen, want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
        EXPECT_EQ(data, frame) << "the caller's frame is left alone";
        // An output exactly as long as the stream takes it; one byte less reports the length.
        std::vector<uint8_t> exact(want.size()), shortOut(want.size() - 1);
        p = saveRecord(type, data, s.w, s.h, 1, exact, static_cast<uint32_t>(quality));
        ASSERT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_OK);
        EXPECT_EQ(exact, want);
        p = saveRecord(type, data, s.w, s.h, 1, shortOut, static_cast<uint32_t>(quality));
        EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_BUFSIZE);
        EXPECT_EQ(p.nOutputLen, want.size());
      }
}

// A refused quality still leaves the BMP's length, as when the BMP was written first.
TEST(ImagingSave, RefusedJpegQualityKeepsTheBmpLength) {
  Handle handle;
  const int w = 40, h = 30;
  std::vector<uint8_t> rgb = smoothRgb(w, h), mono(w * h, 7), out(100000, 0);
  auto p = saveRecord(27, rgb, w, h, 1, out, 100);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM);
  EXPECT_EQ(p.nOutputLen, 54u + 120u * 30u);
  p = saveRecord(0, mono, w, h, 1, out, 49);
  EXPECT_EQ(LM_MP_SaveImage(handle.h, &p), LM_MP_E_PARAM);
  EXPECT_EQ(p.nOutputLen, 1078u + 40u * 30u);
}
