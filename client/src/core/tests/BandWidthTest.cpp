// The bandwidth under the live view: width x height x rate x bits per pixel, the bits from the
// camera's "PixelSize" or, where it has none, from its pixel format; "--" where neither tells.
// Compressed frames count the bits of their length: megabits a second like every other format.
#include <gtest/gtest.h>

#include "QBandWidth.h"
#include "QPixelFormatTable.h"
#include "QRateMeter.h"

namespace {

struct BandWidthCase {
    const char* what;
    uint64_t type;
    int pixelSize;  // the camera's "PixelSize", 0 when it has none
    int width, height;
    float fps;
    unsigned int frameLength;
    int bits;     // bits per pixel taken
    float mbps;   // QBandWidth::kUnknown for "--"
};

TEST(BandWidth, FromPixelSizeOrElseThePixelFormat)
{
    const float unknown = QBandWidth::kUnknown;
    const BandWidthCase cases[] = {
        {"BayerRG8 without PixelSize (the demo)", 0x01080009, 0, 1280, 960, 25, 0, 8, 245.76f},
        {"BayerRG8 with PixelSize Bpp8", 0x01080009, 8, 1280, 960, 25, 0, 8, 245.76f},
        {"PixelSize wins over the format", 0x01080001, 16, 1280, 960, 25, 0, 16, 491.52f},
        {"Mono12Packed without PixelSize", 0x010C0006, 0, 1000, 1000, 10, 0, 12, 120.0f},
        {"Mono12 without PixelSize", 0x01100005, 0, 1000, 1000, 10, 0, 16, 160.0f},
        {"RGB8 without PixelSize", 0x02180014, 0, 640, 480, 30, 0, 24, 221.184f},
        {"YUYV without PixelSize", 0x02100032, 0, 640, 480, 30, 0, 16, 147.456f},
        {"no frame in the second measured", 0x01080001, 0, 1280, 960, 0, 0, 8, 0.0f},
        // Before the first second of a run is measured its rate is not known: nor is the bandwidth.
        {"no rate measured yet", 0x01080001, 0, 1280, 960, QRateMeter::kNotMeasured, 0, 8, unknown},
        {"no rate measured yet, compressed", 0x80180001, 0, 1280, 960, QRateMeter::kNotMeasured, 100000, 24, unknown},
        {"format not read, no PixelSize", 0xFFFFFFFFFFFFFFFFull, 0, 1280, 960, 25, 0, 0, unknown},
        {"format without a size, no PixelSize", 0x01000001, 0, 1280, 960, 25, 0, 0, unknown},
        {"format not read, PixelSize Bpp10", 0xFFFFFFFFFFFFFFFFull, 10, 100, 100, 100, 0, 10, 10.0f},
        // 100000 bytes at 25 fps are 20 Mbps (was 2.5: megabytes a second shown as "Mbps").
        {"compressed frames count their length in bits", 0x80180001, 0, 1280, 960, 25, 100000, 24, 20.0f},
    };
    for (const BandWidthCase& c : cases) {
        const LmGvspPixelType type = static_cast<LmGvspPixelType>(c.type);
        EXPECT_EQ(QBandWidth::BitsPerPixel(c.pixelSize, type), c.bits) << c.what;
        const float mbps = QBandWidth::Mbps(c.width, c.height, c.fps, c.pixelSize, type, c.frameLength);
        if (c.mbps == unknown)
            EXPECT_EQ(mbps, unknown) << c.what;
        else
            EXPECT_NEAR(mbps, c.mbps, c.mbps * 1e-5f) << c.what;
    }
}

}  // namespace
