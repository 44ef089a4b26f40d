// Conversion and saving through the exported interface, on frames built here; saved images are
// read back with decoders that are not ours (ImageMagick, djpeg).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LmDeviceApi.h"
#include "TestTempDir.h"

namespace {

// Only the transport type is set and the handle is never opened, which is enough for conversion
// and makes display refuse with the call-order code.
void* MakeHandle() {
    _LM_CC_DEVICE_INFO_ device;
    std::memset(&device, 0, sizeof device);
    device.nTLayerType = LM_CC_GIGE_DEVICE;
    void* handle = nullptr;
    EXPECT_EQ(LM_CC_CreateHandleWithoutLog(&handle, &device), 0);
    return handle;
}

// One expected mapping: a camera pixel code and the image library's type number, -1 where none
// exists.
struct PixelCase {
    uint64_t camera;
    int imaging;
};

TEST(PixelMap, CameraCodesMapToTheImageLibrarysTypes) {
    // The last three cases are a known code with bit 32 set, a code shifted by 0x100, and zero;
    // none of them has an image library type.
    const PixelCase cases[] = {
        {LM_GVSP_PIX_MONO8, 0},           {LM_GVSP_PIX_MONO10, 1},         {LM_GVSP_PIX_MONO12, 2},
        {LM_GVSP_PIX_MONO10_PACKED, 3},   {LM_GVSP_PIX_MONO12_PACKED, 4},  {LM_GVSP_PIX_BAYGR8, 5},
        {LM_GVSP_PIX_BAYBG8, 8},          {LM_GVSP_PIX_BAYGB10, 9},        {LM_GVSP_PIX_BAYGB10_PACKED, 10},
        {LM_GVSP_PIX_BAYGR10_PACKED, 16}, {LM_GVSP_PIX_BAYGB12, 17},       {LM_GVSP_PIX_BAYGR12_PACKED, 24},
        {LM_GVSP_PIX_YUV422_PACKED, 25},  {LM_GVSP_PIX_YUV422_YUYV_PACKED, 26},
        {LM_GVSP_PIX_RGB8_PACKED, 27},    {LM_GVSP_PIX_BGR8_PACKED, 30},
        // convertible, so that such frames can be shown and called back as RGB
        {LM_GVSP_PIX_RGBA8_PACKED, 31},   {LM_GVSP_PIX_BGRA8_PACKED, 32},
        {0x01080001ull | (1ull << 32), -1}, {0x02180016ull + 0x100, -1}, {0, -1},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(GetImgProcPixelType(static_cast<LmGvspPixelType>(c.camera)), c.imaging) << std::hex << c.camera;
}

// Only the vectors' data pointers and sizes are stored, so the vectors must outlive the record and
// must not be resized before the conversion call.
_LM_PIXEL_CONVERT_PARAM_T_ ConvertRecord(uint16_t w, uint16_t h, uint64_t src, std::vector<unsigned char>& in,
                                         uint64_t dst, std::vector<unsigned char>& out) {
    _LM_PIXEL_CONVERT_PARAM_T_ p;
    std::memset(&p, 0, sizeof p);
    p.nWidth = w;
    p.nHeight = h;
    p.enSrcPixelType = static_cast<LmGvspPixelType>(src);
    p.pSrcData = in.data();
    p.nSrcDataLen = static_cast<uint32_t>(in.size());
    p.enDstPixelType = static_cast<LmGvspPixelType>(dst);
    p.pDstBuffer = out.data();
    p.nDstBufferSize = static_cast<uint32_t>(out.size());
    return p;
}

TEST(ConvertPixelType, RgbToBgrSwapsRedAndBlue) {
    void* h = MakeHandle();
    // A 2x2 RGB frame: four pixels of three bytes each.
    std::vector<unsigned char> in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<unsigned char> out(12, 0);
    _LM_PIXEL_CONVERT_PARAM_T_ p = ConvertRecord(2, 2, LM_GVSP_PIX_RGB8_PACKED, in, LM_GVSP_PIX_BGR8_PACKED, out);
    ASSERT_EQ(LM_CC_ConvertPixelType(h, &p), 0);
    EXPECT_EQ(p.nDstLen, 12u);
    // Each pixel's first and third bytes trade places, so 1,2,3 becomes 3,2,1 and the green byte
    // stays.
    EXPECT_EQ(out, (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    EXPECT_EQ(LM_CC_DestroyHandle(h), 0);
}

TEST(ConvertPixelType, RgbaAndBgraFramesConvertToRgb) {
    void* h = MakeHandle();
    // Two RGBA pixels whose alpha bytes are 255; the output holds three bytes per pixel.
    std::vector<unsigned char> in = {10, 20, 30, 255, 40, 50, 60, 255};
    std::vector<unsigned char> out(6, 0);
    _LM_PIXEL_CONVERT_PARAM_T_ p = ConvertRecord(2, 1, LM_GVSP_PIX_RGBA8_PACKED, in, LM_GVSP_PIX_RGB8_PACKED, out);
    ASSERT_EQ(LM_CC_ConvertPixelType(h, &p), 0);
    EXPECT_EQ(out, (std::vector<unsigned char>{10, 20, 30, 40, 50, 60}));
    // The same bytes read as BGRA: the first pixel is B=10, G=20, R=30, so RGB gives 30,20,10 and
    // the alpha byte is dropped.
    p = ConvertRecord(2, 1, LM_GVSP_PIX_BGRA8_PACKED, in, LM_GVSP_PIX_RGB8_PACKED, out);
    ASSERT_EQ(LM_CC_ConvertPixelType(h, &p), 0);
    EXPECT_EQ(out, (std::vector<unsigned char>{30, 20, 10, 60, 50, 40}));
    EXPECT_EQ(LM_CC_DestroyHandle(h), 0);
}

TEST(ConvertPixelType, ImageLibraryCodesPassThrough) {
    void* h = MakeHandle();
    std::vector<unsigned char> in(16 * 16, 0x80);
    // One byte short of the 16*16*3 = 768 bytes an RGB frame needs.
    std::vector<unsigned char> out(16 * 16 * 3 - 1, 0);
    _LM_PIXEL_CONVERT_PARAM_T_ p = ConvertRecord(16, 16, LM_GVSP_PIX_BAYRG8, in, LM_GVSP_PIX_RGB8_PACKED, out);
    // The too-small buffer fails with the image library's own code, not a code of this interface.
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_ConvertPixelType(h, &p)), 0x80000002u);
    // On that failure nDstLen still reports the size needed, 768, so a caller can reallocate and
    // retry.
    EXPECT_EQ(p.nDstLen, 16u * 16u * 3u);  // the bytes needed
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_ConvertPixelType(h, nullptr)), LM_E_PARAMETER);
    // A pixel code outside the mapping fails; the test does not pin which code it gets.
    p = ConvertRecord(16, 16, 0x02200099, in, LM_GVSP_PIX_RGB8_PACKED, out);
    EXPECT_NE(LM_CC_ConvertPixelType(h, &p), 0);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_Display(h, nullptr)), LM_E_CALLORDER) << "display needs an open camera";
    EXPECT_EQ(LM_CC_DestroyHandle(h), 0);
    // After destroy, the same pointer value gives the handle error, which comes before the
    // call-order check.
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_Display(h, nullptr)), LM_E_HANDLE);
    p = ConvertRecord(16, 16, LM_GVSP_PIX_BAYRG8, in, LM_GVSP_PIX_RGB8_PACKED, out);
    // A record that would otherwise fail for its buffer size gets the handle error instead, so the
    // handle is checked first.
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_ConvertPixelType(h, &p)), LM_E_HANDLE);
}

// ---- saving ----

_LM_CC_IMAGE_SAVE_PARAM_ SaveRecord(std::vector<unsigned char>& in, uint64_t type, uint16_t w, uint16_t h,
                                    std::vector<unsigned char>& out, uint32_t imageType) {
    // Zeroing leaves the fields not set here, such as nJpgQuality and nImageLen, at 0.
    _LM_CC_IMAGE_SAVE_PARAM_ p;
    std::memset(&p, 0, sizeof p);
    p.pData = in.data();
    p.nDataLen = static_cast<uint32_t>(in.size());
    p.enPixelType = static_cast<LmGvspPixelType>(type);
    p.nWidth = w;
    p.nHeight = h;
    p.pImageBuffer = out.data();
    p.nBufferSize = static_cast<uint32_t>(out.size());
    p.enImageType = imageType;
    return p;
}

// Returns the path so a call can be used inline; a failed open or write is not reported.
std::string WriteFile(const std::string& path, const unsigned char* data, size_t length) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    return path;
}

std::string RunCommand(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    return text;
}

// Both output streams are discarded so a missing tool prints nothing.
bool HaveTool(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A 2-pixel-high gradient, so that row order and pixel order both show.
std::vector<unsigned char> Gradient(uint16_t w, uint16_t h, int channels) {
    std::vector<unsigned char> frame(static_cast<size_t>(w) * h * channels);
    // Byte i holds (i*7+3) mod 256, giving 3, 10, 17 and so on, so neighbouring bytes, channels
    // and rows all differ and any swapped order shows in the comparison.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 7 + 3);
    return frame;
}

TEST(SaveImage, BmpOfRgbFrameDecodesToTheSamePixels) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    TestTempDir dir;
    // Five RGB pixels are 15 bytes per row, which a BMP pads to 16.
    const uint16_t w = 5, h = 3;  // odd width: rows are padded in the file
    std::vector<unsigned char> frame = Gradient(w, h, 3);
    // 4096 bytes is far more than this small BMP needs.
    std::vector<unsigned char> out(4096);
    _LM_CC_IMAGE_SAVE_PARAM_ p = SaveRecord(frame, LM_GVSP_PIX_RGB8_PACKED, w, h, out, LM_CC_IMAGE_BMP);
    ASSERT_EQ(LM_CC_SaveImage(&p), 0);
    // A BMP's file and info headers take 14 + 40 = 54 bytes, so a longer image carries pixel data.
    ASSERT_GT(p.nImageLen, 54u);
    ASSERT_LE(p.nImageLen, out.size());
    std::string bmp = WriteFile(dir.path().string() + "/f.bmp", out.data(), p.nImageLen);
    // convert decodes to raw top-down RGB, so equal bytes show that the BMP's bottom-up rows and
    // BGR order were written correctly and the padding was skipped.
    std::string rgb = RunCommand("convert '" + bmp + "' -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(rgb.size(), frame.size());
    EXPECT_EQ(0, std::memcmp(rgb.data(), frame.data(), frame.size()));
}

TEST(SaveImage, BmpOfMono8FrameDecodesToTheSameGreys) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    TestTempDir dir;
    const uint16_t w = 7, h = 2;
    std::vector<unsigned char> frame = Gradient(w, h, 1);
    std::vector<unsigned char> out(4096);
    _LM_CC_IMAGE_SAVE_PARAM_ p = SaveRecord(frame, LM_GVSP_PIX_MONO8, w, h, out, LM_CC_IMAGE_BMP);
    // The same check through LM_CC_SaveImageEx; a 7-byte grey row is padded to 8 in the file.
    ASSERT_EQ(LM_CC_SaveImageEx(&p), 0);
    std::string bmp = WriteFile(dir.path().string() + "/m.bmp", out.data(), p.nImageLen);
    // gray:- yields one byte per pixel whatever palette or depth the file uses, so only the
    // decoded greys are compared.
    std::string grey = RunCommand("convert '" + bmp + "' -depth 8 gray:- 2>/dev/null");
    ASSERT_EQ(grey.size(), frame.size());
    EXPECT_EQ(0, std::memcmp(grey.data(), frame.data(), frame.size()));
}

// JPEG quality shows in the quantisation tables; ImageMagick estimates it back from them.
std::string JpegQuality(const std::string& path) { return RunCommand("identify -format %Q '" + path + "' 2>/dev/null"); }

TEST(SaveImage, JpegQualityIs80ForSaveImageAndTheRecordsForSaveImageEx) {
    if (!HaveTool("djpeg") || !HaveTool("identify")) GTEST_SKIP() << "djpeg or identify missing";
    TestTempDir dir;
    const uint16_t w = 64, h = 48;
    std::vector<unsigned char> frame(static_cast<size_t>(w) * h);
    // Every row ramps 0, 4, 8 up to 252 across its 64 columns.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>((i % w) * 4);
    std::vector<unsigned char> out(64 * 1024);

    _LM_CC_IMAGE_SAVE_PARAM_ p = SaveRecord(frame, LM_GVSP_PIX_BAYRG8, w, h, out, LM_CC_IMAGE_JPEG);
    p.nJpgQuality = 95;  // not read by LM_CC_SaveImage
    ASSERT_EQ(LM_CC_SaveImage(&p), 0);
    std::string plain = WriteFile(dir.path().string() + "/q80.jpg", out.data(), p.nImageLen);
    EXPECT_EQ(JpegQuality(plain), "80");
    std::string pnm = RunCommand("djpeg -pnm '" + plain + "' | head -c 2");
    // P6 is the PPM magic for a colour image; a grey decode would give P5.
    EXPECT_EQ(pnm, "P6");  // a colour image from a Bayer frame

    p = SaveRecord(frame, LM_GVSP_PIX_BAYRG8, w, h, out, LM_CC_IMAGE_JPEG);
    p.nJpgQuality = 95;
    ASSERT_EQ(LM_CC_SaveImageEx(&p), 0);
    std::string ex = WriteFile(dir.path().string() + "/q95.jpg", out.data(), p.nImageLen);
    EXPECT_EQ(JpegQuality(ex), "95");
    // The PPM header starts with the magic followed by width and height, so 64 48 falls within its
    // first 12 bytes.
    EXPECT_NE(RunCommand("djpeg -pnm '" + ex + "' | head -c 12").find("64 48"), std::string::npos);
}

TEST(SaveImage, RefusalsBeforeAnyEncoding) {
    std::vector<unsigned char> frame(16, 1), out(4096);
    _LM_CC_IMAGE_SAVE_PARAM_ p = SaveRecord(frame, LM_GVSP_PIX_MONO8, 4, 4, out, LM_CC_IMAGE_BMP);
    // Null records, null buffers and bad image types are all rejected with the parameter code
    // before anything is encoded.
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_SaveImage(nullptr)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_SaveImageEx(nullptr)), LM_E_PARAMETER);
    _LM_CC_IMAGE_SAVE_PARAM_ q = p;
    q.pImageBuffer = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_SaveImage(&q)), LM_E_PARAMETER);
    q = p;
    q.pData = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_SaveImage(&q)), LM_E_PARAMETER);
    // neither BMP nor JPEG: refused instead of encoding with an unset type
    for (uint32_t type : {0u, 3u}) {
        q = p;
        q.enImageType = type;
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_SaveImage(&q)), LM_E_PARAMETER) << type;
        EXPECT_EQ(static_cast<uint32_t>(LM_CC_SaveImageEx(&q)), LM_E_PARAMETER) << type;
    }
    // an output buffer too small for the BMP: the image library's code, the length untouched
    q = p;
    // 20 bytes is less than a BMP's 54-byte header, so no image fits; nImageLen is preset to 7 to
    // show that a failed save leaves it as it was.
    q.nBufferSize = 20;
    q.nImageLen = 7;
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_SaveImage(&q)), 0x80000002u);
    EXPECT_EQ(q.nImageLen, 7u);
}

}  // namespace
