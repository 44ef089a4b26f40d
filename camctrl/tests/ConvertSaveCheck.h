// One camera frame through the library's conversion to RGB8 and BGR8 and its image saving, each
// result checked against what the test computes from the frame's own bytes, the saved files read
// back by decoders that are not ours (ImageMagick's convert, djpeg).
//
// What is computed exactly and what is left free: mono types reduce to one grey per pixel
// (Mono10/12 shifted, the packed ones take the high byte of each pixel); RGB8 and BGR8 are copied;
// a demosaic keeps each Bayer sample in its own channel at its own site (whichever method fills
// the other two); packed 4:2:2 pixels follow the BT.601 equations with their pair's chroma within
// the scaler's fixed-point rounding.
#ifndef CAMCTRL_TESTS_CONVERTSAVECHECK_H
#define CAMCTRL_TESTS_CONVERTSAVECHECK_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LmDeviceApi.h"

namespace camctrltest {

struct PixelKind {
    const char* name;
    uint32_t code;
};

// Every pixel type the simulated cameras send, GigE and USB3.
inline const std::vector<PixelKind>& CameraPixelTypes() {
    static const std::vector<PixelKind> kinds = {
        {"Mono8", 0x01080001},           {"Mono10", 0x01100003},           {"Mono10Packed", 0x010C0004},
        {"Mono12", 0x01100005},          {"Mono12Packed", 0x010C0006},     {"BayerGR8", 0x01080008},
        {"BayerRG8", 0x01080009},        {"BayerGB8", 0x0108000A},         {"BayerBG8", 0x0108000B},
        {"BayerGR10", 0x0110000C},       {"BayerRG10", 0x0110000D},        {"BayerGB10", 0x0110000E},
        {"BayerBG10", 0x0110000F},       {"BayerGR12", 0x01100010},        {"BayerRG12", 0x01100011},
        {"BayerGB12", 0x01100012},       {"BayerBG12", 0x01100013},        {"BayerGR10Packed", 0x010C0026},
        {"BayerRG10Packed", 0x010C0027}, {"BayerGB10Packed", 0x010C0028},  {"BayerBG10Packed", 0x010C0029},
        {"BayerGR12Packed", 0x010C002A}, {"BayerRG12Packed", 0x010C002B},  {"BayerGB12Packed", 0x010C002C},
        {"BayerBG12Packed", 0x010C002D}, {"RGB8", 0x02180014},             {"BGR8", 0x02180015},
        {"YUV422Packed", 0x0210001F},    {"YUV422_YUYV_Packed", 0x02100032},
    };
    return kinds;
}

inline std::string RunCommand(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    return text;
}

inline bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Expected RGB per pixel and channel; -1 where the conversion is free to choose.
struct Expected {
    std::vector<int> rgb;
    int tolerance = 0;
};

namespace detail {

inline int Word(const std::vector<unsigned char>& raw, size_t i) { return raw[2 * i] | raw[2 * i + 1] << 8; }

// The 12-bit values of a packed frame, pixel by pixel; 10-bit ones arrive scaled to 12 bits.
inline std::vector<int> Unpack12(const std::vector<unsigned char>& raw, size_t n, bool tenBit) {
    std::vector<int> v(n);
    for (size_t p = 0; p < n && 3 * (p / 2) + 2 < raw.size(); p += 2) {
        const int b0 = raw[3 * (p / 2)], b1 = raw[3 * (p / 2) + 1], b2 = raw[3 * (p / 2) + 2];
        v[p] = tenBit ? (b0 << 4) + ((b1 & 0x03) << 2) : (b0 << 4) + (b1 & 0x0F);
        if (p + 1 < n) v[p + 1] = tenBit ? (b2 << 4) + ((b1 & 0x30) >> 2) : (b2 << 4) + (b1 >> 4);
    }
    return v;
}

inline int Clamp(double v) { return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v)))); }

}  // namespace detail

inline Expected ExpectedRgb(uint32_t code, uint32_t w, uint32_t h, const std::vector<unsigned char>& raw) {
    const size_t n = size_t(w) * h;
    Expected e;
    e.rgb.assign(3 * n, -1);
    auto grey = [&](size_t i, int g) { e.rgb[3 * i] = e.rgb[3 * i + 1] = e.rgb[3 * i + 2] = g; };
    const uint32_t bits = (code >> 16) & 0xFF;
    switch (code) {
        case 0x01080001:
            for (size_t i = 0; i < n; ++i) grey(i, raw[i]);
            return e;
        case 0x01100003:
        case 0x01100005:
            for (size_t i = 0; i < n; ++i) grey(i, (detail::Word(raw, i) >> (code == 0x01100003 ? 2 : 4)) & 0xFF);
            return e;
        case 0x010C0004:
        case 0x010C0006:
            for (size_t i = 0; i < n; ++i) grey(i, raw[3 * (i / 2) + (i % 2 ? 2 : 0)]);
            return e;
        case 0x02180014:
        case 0x02180015:
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) e.rgb[3 * i + c] = raw[3 * i + (code == 0x02180014 ? c : 2 - c)];
            return e;
        case 0x0210001F:
        case 0x02100032: {
            // Both pixels of a pair take the pair's chroma; the converter applies the BT.601
            // equations of the video range (luma 16 to 235), whatever its range options say.
            const bool uyvy = code == 0x0210001F;
            e.tolerance = 4;
            for (size_t i = 0; i + 1 < n; i += 2) {
                const unsigned char* q = &raw[2 * i];
                const double u = (uyvy ? q[0] : q[1]) - 128.0, v = (uyvy ? q[2] : q[3]) - 128.0;
                for (size_t k = 0; k < 2; ++k) {
                    const double y = 1.164 * ((uyvy ? q[1 + 2 * k] : q[2 * k]) - 16.0);
                    e.rgb[3 * (i + k)] = detail::Clamp(y + 1.596 * v);
                    e.rgb[3 * (i + k) + 1] = detail::Clamp(y - 0.392 * u - 0.813 * v);
                    e.rgb[3 * (i + k) + 2] = detail::Clamp(y + 2.017 * u);
                }
            }
            return e;
        }
        default:
            break;
    }
    // Bayer: the channel of each site by the pattern (top-left two, then the next row's two).
    const uint32_t pattern = code & 0xFFFF;
    static const char* kSites[] = {"GRBG", "RGGB", "GBRG", "BGGR"};
    int which;
    switch (pattern) {
        case 0x08: case 0x0C: case 0x10: case 0x26: case 0x2A: which = 0; break;
        case 0x09: case 0x0D: case 0x11: case 0x27: case 0x2B: which = 1; break;
        case 0x0A: case 0x0E: case 0x12: case 0x28: case 0x2C: which = 2; break;
        case 0x0B: case 0x0F: case 0x13: case 0x29: case 0x2D: which = 3; break;
        default: return e;  // no expectation: the caller's table is wrong
    }
    std::vector<int> value(n);
    if (bits == 8) {
        for (size_t i = 0; i < n; ++i) value[i] = raw[i];
    } else if (bits == 16) {
        // 10- and 12-bit samples in 16-bit words, clamped to their range, reduced to 8 bits.
        const int max = pattern <= 0x0F ? 1023 : 4095, shift = pattern <= 0x0F ? 2 : 4;
        for (size_t i = 0; i < n; ++i) value[i] = std::min(detail::Word(raw, i), max) >> shift;
    } else {
        const std::vector<int> v12 = detail::Unpack12(raw, n, pattern <= 0x29);
        for (size_t i = 0; i < n; ++i) value[i] = v12[i] >> 4;
    }
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const char site = kSites[which][(y % 2) * 2 + x % 2];
            const int channel = site == 'R' ? 0 : site == 'G' ? 1 : 2;
            const size_t i = size_t(y) * w + x;
            e.rgb[3 * i + channel] = value[i];
        }
    }
    return e;
}

// Where out differs from what is expected, as "pixel (x, y) channel c: got g, want v"; empty when none.
inline std::string FirstMismatch(const Expected& e, const std::vector<unsigned char>& rgb, uint32_t w) {
    for (size_t k = 0; k < e.rgb.size() && k < rgb.size(); ++k) {
        if (e.rgb[k] < 0 || std::abs(int(rgb[k]) - e.rgb[k]) <= e.tolerance) continue;
        const size_t i = k / 3;
        return "pixel (" + std::to_string(i % w) + ", " + std::to_string(i / w) + ") channel " +
               std::to_string(k % 3) + ": got " + std::to_string(rgb[k]) + ", want " + std::to_string(e.rgb[k]);
    }
    return rgb.size() == e.rgb.size() ? "" : "length " + std::to_string(rgb.size());
}

inline std::vector<unsigned char> Convert(void* handle, uint32_t code, uint32_t w, uint32_t h,
                                          std::vector<unsigned char>& raw, uint32_t target, int* result) {
    std::vector<unsigned char> out(size_t(w) * h * 3, 0);
    _LM_PIXEL_CONVERT_PARAM_T_ p;
    std::memset(&p, 0, sizeof p);
    p.nWidth = static_cast<uint16_t>(w);
    p.nHeight = static_cast<uint16_t>(h);
    p.enSrcPixelType = static_cast<LmGvspPixelType>(code);
    p.pSrcData = raw.data();
    p.nSrcDataLen = static_cast<uint32_t>(raw.size());
    p.enDstPixelType = static_cast<LmGvspPixelType>(target);
    p.pDstBuffer = out.data();
    p.nDstBufferSize = static_cast<uint32_t>(out.size());
    *result = LM_CC_ConvertPixelType(handle, &p);
    if (*result == 0 && p.nDstLen != out.size()) *result = -1;
    return out;
}

// Saves a frame through the library and writes the encoded bytes to path; the save's result.
inline int Save(std::vector<unsigned char> frame, uint32_t code, uint32_t w, uint32_t h, uint32_t imageType,
                const std::string& path) {
    std::vector<unsigned char> out(size_t(w) * h * 4 + 65536);
    _LM_CC_IMAGE_SAVE_PARAM_ p;
    std::memset(&p, 0, sizeof p);
    p.pData = frame.data();
    p.nDataLen = static_cast<uint32_t>(frame.size());
    p.enPixelType = static_cast<LmGvspPixelType>(code);
    p.nWidth = static_cast<uint16_t>(w);
    p.nHeight = static_cast<uint16_t>(h);
    p.pImageBuffer = out.data();
    p.nBufferSize = static_cast<uint32_t>(out.size());
    p.enImageType = imageType;
    p.nJpgQuality = 99;
    const int result = LM_CC_SaveImageEx(&p);
    if (result != 0) return result;
    if (p.nImageLen == 0 || p.nImageLen > out.size()) return -1;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), p.nImageLen);
    return 0;
}

// The frame through conversion to RGB8 and BGR8, a BMP and a JPEG of the RGB one, and a BMP of
// the frame as the camera sent it.
inline void CheckConvertAndSave(void* handle, const PixelKind& kind, uint32_t w, uint32_t h,
                                std::vector<unsigned char> raw, const std::string& dir) {
    SCOPED_TRACE(kind.name);
    const Expected expected = ExpectedRgb(kind.code, w, h, raw);
    int result = 0;
    const std::vector<unsigned char> rgb = Convert(handle, kind.code, w, h, raw, 0x02180014, &result);
    ASSERT_EQ(result, 0) << "to RGB8";
    EXPECT_EQ(FirstMismatch(expected, rgb, w), "") << "RGB8";
    const std::vector<unsigned char> bgr = Convert(handle, kind.code, w, h, raw, 0x02180015, &result);
    ASSERT_EQ(result, 0) << "to BGR8";
    std::vector<unsigned char> swapped(bgr.size());
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
        swapped[i] = bgr[i + 2];
        swapped[i + 1] = bgr[i + 1];
        swapped[i + 2] = bgr[i];
    }
    EXPECT_EQ(FirstMismatch(expected, swapped, w), "") << "BGR8";

    if (!HaveTool("convert") || !HaveTool("djpeg")) return;
    const std::string base = dir + "/" + kind.name;
    // BMP is lossless: the converted frame decodes to its own pixels.
    const std::string bmp = base + "-rgb.bmp";
    ASSERT_EQ(Save(rgb, 0x02180014, w, h, LM_CC_IMAGE_BMP, bmp), 0);
    std::string decoded = RunCommand("convert '" + bmp + "' -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(decoded.size(), rgb.size()) << bmp;
    EXPECT_EQ(0, std::memcmp(decoded.data(), rgb.data(), rgb.size())) << bmp;
    // The camera frame saved as it came: the save converts it itself, mono types to a grey
    // bitmap. BGR8 frames are refused by the image library's save.
    const std::string own = base + "-own.bmp";
    const int saved = Save(raw, kind.code, w, h, LM_CC_IMAGE_BMP, own);
    if (kind.code == 0x02180015) {
        EXPECT_EQ(static_cast<uint32_t>(saved), LM_E_SUPPORT);
    } else if ((kind.code & 0xFF000000u) == 0x01000000u && kind.name[0] == 'M') {
        ASSERT_EQ(saved, 0);
        decoded = RunCommand("convert '" + own + "' -depth 8 gray:- 2>/dev/null");
        ASSERT_EQ(decoded.size(), size_t(w) * h) << own;
        for (size_t i = 0; i < decoded.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char>(decoded[i]), expected.rgb[3 * i]) << own << " pixel " << i;
    } else {
        ASSERT_EQ(saved, 0);
        decoded = RunCommand("convert '" + own + "' -depth 8 rgb:- 2>/dev/null");
        ASSERT_EQ(decoded.size(), rgb.size()) << own;
        EXPECT_EQ(0, std::memcmp(decoded.data(), rgb.data(), rgb.size())) << own << ": as converted";
    }
    // JPEG subsamples the colour; its luma, decoded alone, stays within a few steps at quality 99.
    const std::string jpeg = base + ".jpg";
    ASSERT_EQ(Save(rgb, 0x02180014, w, h, LM_CC_IMAGE_JPEG, jpeg), 0);
    const std::string pgm = RunCommand("djpeg -grayscale -pnm '" + jpeg + "' 2>/dev/null");
    const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ASSERT_EQ(pgm.compare(0, header.size(), header), 0) << jpeg;
    ASSERT_EQ(pgm.size(), header.size() + size_t(w) * h) << jpeg;
    int worst = 0;
    double total = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const double luma = 0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2];
        const int d = std::abs(static_cast<unsigned char>(pgm[header.size() + i]) - detail::Clamp(luma));
        worst = std::max(worst, d);
        total += d;
    }
    EXPECT_LE(worst, 8) << jpeg;
    EXPECT_LE(total / (double(w) * h), 1.5) << jpeg;
}

}  // namespace camctrltest

#endif
