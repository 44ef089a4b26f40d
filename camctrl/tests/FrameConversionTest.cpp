// The handle's frame conversions (to RGB8, BGR8 and Mono8) that the frame calls and threads use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CImageConverter.h"

namespace {

// Only width, height, pixel type and length are set; every other field is zero.
_LM_FRAME_OUT_INFO_EX_ Frame(uint16_t w, uint16_t h, uint64_t type, uint32_t length) {
    _LM_FRAME_OUT_INFO_EX_ info;
    std::memset(&info, 0, sizeof info);
    info.nWidth = w;
    info.nHeight = h;
    info.enPixelType = static_cast<LmGvspPixelType>(type);
    info.nFrameLen = length;
    return info;
}

// A 4 x 3 RGB8 frame is 36 bytes; when the target is the frame's own type, it is copied byte for
// byte.
TEST(FrameConversion, FrameOfTheTargetTypeIsCopiedUnchanged) {
    CImageConverter converter;
    std::vector<unsigned char> src(4 * 3 * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> dst(src.size(), 0);
    _LM_FRAME_OUT_INFO_EX_ info = Frame(4, 3, LM_GVSP_PIX_RGB8_PACKED, static_cast<uint32_t>(src.size()));
    ASSERT_EQ(converter.ConvertPixelTypeToRGBOrBGR(src.data(), dst.data(), static_cast<uint32_t>(dst.size()), &info,
                                                   LM_GVSP_PIX_RGB8_PACKED), LM_OK);
    EXPECT_EQ(dst, src);
}

// A 4 x 4 Mono8 frame needs 16 bytes, but nFrameLen claims 64. With a destination size of 16, the
// result is LM_E_FRAMEBUF_SMALL, and dst[0] still 0xEE shows nothing was written.
TEST(FrameConversion, CopyNeverPassesTheDestinationWhateverTheFrameLengthSays) {
    CImageConverter converter;
    std::vector<unsigned char> src(64, 0x55), dst(16 + 8, 0xEE);
    _LM_FRAME_OUT_INFO_EX_ info = Frame(4, 4, LM_GVSP_PIX_MONO8, 64);  // a length beyond the frame
    EXPECT_EQ(converter.ConvertPixelTypeToMono8(src.data(), dst.data(), 16, &info), LM_E_FRAMEBUF_SMALL);
    EXPECT_EQ(dst[0], 0xEE);
}

// 1000 x 1000 to BGR8 needs 3,000,000 bytes. At 2,999,999 it is refused with info unchanged; at
// the exact size info becomes BGR8 with that length.
TEST(FrameConversion, DestinationOneByteShortOfTheFrame) {
    CImageConverter converter;
    std::vector<unsigned char> src(1000 * 1000, 0x40);
    std::vector<unsigned char> dst(1000 * 1000 * 3);
    _LM_FRAME_OUT_INFO_EX_ info = Frame(1000, 1000, LM_GVSP_PIX_BAYGB8, 1000 * 1000);
    EXPECT_EQ(converter.ConvertPixelTypeToRGBOrBGR(src.data(), dst.data(), 1000 * 1000 * 3 - 1, &info,
                                                   LM_GVSP_PIX_BGR8_PACKED), LM_E_FRAMEBUF_SMALL);
    EXPECT_EQ(info.enPixelType, LM_GVSP_PIX_BAYGB8);
    EXPECT_EQ(converter.ConvertPixelTypeToRGBOrBGR(src.data(), dst.data(), 1000 * 1000 * 3, &info,
                                                   LM_GVSP_PIX_BGR8_PACKED), LM_OK);
    EXPECT_EQ(info.enPixelType, LM_GVSP_PIX_BGR8_PACKED);
    EXPECT_EQ(info.nFrameLen, 3000000u);
}

// Mono12 words are little-endian: 0x0FFF is 4095 and 0x0800 is 2048. Mono8 gives 255 and 128, as
// if the low four bits were dropped, and the length becomes one byte per pixel.
TEST(FrameConversion, Mono12ToMono8AndBgraToRgbUpdateTheFrameInformation) {
    CImageConverter converter;
    std::vector<unsigned char> mono12 = {0xFF, 0x0F, 0x00, 0x08};  // 4095 and 2048
    std::vector<unsigned char> dst(16, 0);
    _LM_FRAME_OUT_INFO_EX_ info = Frame(2, 1, LM_GVSP_PIX_MONO12, 4);
    ASSERT_EQ(converter.ConvertPixelTypeToMono8(mono12.data(), dst.data(), 16, &info), LM_OK);
    EXPECT_EQ(info.enPixelType, LM_GVSP_PIX_MONO8);
    EXPECT_EQ(info.nFrameLen, 2u);
    EXPECT_EQ(dst[0], 0xFF);
    EXPECT_EQ(dst[1], 0x80);

    // Each BGRA pixel loses its alpha byte and has blue and red swapped, so 1,2,3,0 becomes 3,2,1.
    std::vector<unsigned char> bgra = {1, 2, 3, 0, 4, 5, 6, 0};
    info = Frame(2, 1, LM_GVSP_PIX_BGRA8_PACKED, 8);
    ASSERT_EQ(converter.ConvertPixelTypeToRGBOrBGR(bgra.data(), dst.data(), 16, &info, LM_GVSP_PIX_RGB8_PACKED), LM_OK);
    EXPECT_EQ(std::vector<unsigned char>(dst.begin(), dst.begin() + 6), (std::vector<unsigned char>{3, 2, 1, 6, 5, 4}));
}

// An unmapped pixel code, a null source and a null info record all come back as LM_E_PARAMETER.
TEST(FrameConversion, RefusalsOfTheImageLibraryBecomeParameterErrors) {
    CImageConverter converter;
    std::vector<unsigned char> src(16), dst(64);
    _LM_FRAME_OUT_INFO_EX_ info = Frame(4, 4, 0x02200099, 16);  // a code nobody maps
    EXPECT_EQ(converter.ConvertPixelTypeToRGBOrBGR(src.data(), dst.data(), 64, &info, LM_GVSP_PIX_RGB8_PACKED),
              LM_E_PARAMETER);
    EXPECT_EQ(converter.ConvertPixelTypeToMono8(nullptr, dst.data(), 64, &info), LM_E_PARAMETER);
    EXPECT_EQ(converter.ConvertPixelTypeToMono8(src.data(), dst.data(), 64, nullptr), LM_E_PARAMETER);
}

}  // namespace
