// Buffer sizes and pixel-type mappings per camera pixel type: a wrong row means frames cut short
// or buffers overrun.
#include <gtest/gtest.h>

#include "QPixelFormatTable.h"

namespace {

struct SizeCase {
    uint64_t type;
    long long payload;
    unsigned int grab;
    unsigned int display;
};

TEST(FrameSizeTable, EveryRuleForA100By10Frame)
{
    const SizeCase cases[] = {
        {0x01080001, -1, 1000, 1000},    // Mono8
        {0x01080009, -1, 1000, 4000},    // BayerRG8
        {0x010C0004, -1, 1500, 1500},    // Mono10Packed
        {0x010C0006, -1, 1500, 1500},    // Mono12Packed
        {0x010C002B, -1, 1500, 4000},    // BayerRG12Packed
        {0x01100003, -1, 3000, 4000},    // Mono10
        {0x01100005, -1, 3000, 4000},    // Mono12
        {0x0210001F, -1, 3000, 4000},    // YUV 4:2:2 UYVY
        {0x02100032, -1, 3000, 4000},    // YUYV
        {0x0110000D, -1, 2000, 4000},    // BayerRG10
        {0x01100013, -1, 2000, 4000},    // BayerBG12
        {0x02180014, -1, 3000, 3000},    // RGB8
        {0x80180001, -1, 3000, 3000},    // JPEG-compressed
        {0x02180015, 3004, 3004, 3004},  // BGR8: no rule, "PayloadSize"
    };
    for (const SizeCase& c : cases) {
        unsigned int grab = 7, display = 7;
        ASSERT_TRUE(QPixelFormatTable::FrameSizes(LmGvspPixelType(c.type), 100, 10, c.payload, grab, display))
            << std::hex << c.type;
        EXPECT_EQ(grab, c.grab) << std::hex << c.type;
        EXPECT_EQ(display, c.display) << std::hex << c.type;
    }
}

TEST(FrameSizeTable, FullHdBayerAndOddPackedWidths)
{
    unsigned int grab = 0, display = 0;
    ASSERT_TRUE(QPixelFormatTable::FrameSizes(LM_GVSP_PIX_BAYRG8, 1920, 1080, -1, grab, display));
    EXPECT_EQ(grab, 2073600u);
    EXPECT_EQ(display, 8294400u);
    ASSERT_TRUE(QPixelFormatTable::FrameSizes(LM_GVSP_PIX_MONO12_PACKED, 3, 1, -1, grab, display));
    EXPECT_EQ(grab, 4u) << "3 x 1 x 3 / 2 truncates";
}

TEST(FrameSizeTable, UnknownTypeWithoutPayloadSizeLeavesSizesAlone)
{
    unsigned int grab = 11, display = 12;
    unsigned long long refused = 99;
    EXPECT_FALSE(QPixelFormatTable::FrameSizes(LM_GVSP_PIX_BGR8_PACKED, 10, 10, -1, grab, display, &refused));
    EXPECT_EQ(refused, 0u) << "nothing too large, only unknown";
    EXPECT_EQ(grab, 11u);
    EXPECT_EQ(display, 12u);
}

// A geometry or payload size the camera declares makes no buffer beyond one image buffer's bound
// (LM_MAX_IMAGE_BYTES, 1 GiB), the display buffer of a Bayer frame included; up to it, it does.
TEST(FrameSizeTable, SizesBeyondTheImageBoundAreRefused)
{
    struct BoundCase {
        uint64_t type;
        int width, height;
        long long payload;
        unsigned long long refused;  // 0: sized
    };
    const BoundCase cases[] = {
        {0x01080001, 32768, 32768, -1, 0},                       // Mono8, exactly 1 GiB
        {0x01080001, 32768, 32769, -1, 1073774592ull},           // one row more
        {0x01080001, 65535, 65535, -1, 4294836225ull},           // fits 32 bits, far beyond the bound
        {0x01080009, 16384, 16384, -1, 0},                       // BayerRG8, display exactly 1 GiB
        {0x01080009, 16384, 16385, -1, 4ull * 16384 * 16385},   // its display buffer beyond
        {0x01100005, 65535, 65535, -1, 4ull * 65535 * 65535},   // Mono12: display, the larger
        {0x02180015, 10, 10, 1073741824, 0},                     // BGR8 by payload size, 1 GiB
        {0x02180015, 10, 10, 1073741825, 1073741825ull},         // and one byte more
    };
    for (const BoundCase& c : cases) {
        unsigned int grab = 11, display = 12;
        unsigned long long refused = 99;
        const bool sized = QPixelFormatTable::FrameSizes(LmGvspPixelType(c.type), c.width, c.height, c.payload, grab,
                                                         display, &refused);
        EXPECT_EQ(sized, c.refused == 0) << std::hex << c.type << std::dec << " " << c.width << " x " << c.height;
        EXPECT_EQ(refused, c.refused) << std::hex << c.type << std::dec << " " << c.width << " x " << c.height;
        if (!sized) {
            EXPECT_EQ(grab, 11u);
            EXPECT_EQ(display, 12u);
        }
    }
}

TEST(PixelTypeMapping, ImageLibraryRenderAndDisplayTargets)
{
    struct Row {
        uint64_t type;
        int imaging;
        bool renders;
        int render;
        int target;
    };
    const Row rows[] = {
        {0x01080001, 0, true, 0x40000, 0},   {0x01100003, 1, true, 0x40000, 0},
        {0x01100005, 2, true, 0x40000, 0},   {0x010C0004, 3, true, 0x40000, 0},
        {0x010C0006, 4, true, 0x40000, 0},   {0x01080008, 5, true, 0x1000, 32},
        {0x0108000B, 8, true, 0x1000, 32},   {0x0110000E, 9, true, 8192, 32},
        {0x010C0028, 10, true, 8192, 32},    {0x0110000C, 15, true, 8192, 32},
        {0x010C002A, 24, true, 8192, 32},    {0x01100010, 23, true, 8192, 32},
        {0x0210001F, 25, true, 8192, 27},    {0x02100032, 26, true, 8192, 27},
        {0x02180014, 27, true, 8192, 27},    {0x80180001, 0, true, 8192, 27},
        {0x02180015, 0, false, 0, 0},
    };
    for (const Row& r : rows) {
        const LmGvspPixelType type = LmGvspPixelType(r.type);
        EXPECT_EQ(int(QPixelFormatTable::ImagingType(type)), r.imaging) << std::hex << r.type;
        tagKVPixelFormat format = KV_PIXEL_FORMAT_NONE;
        EXPECT_EQ(QPixelFormatTable::RenderFormat(type, format), r.renders) << std::hex << r.type;
        if (r.renders) {
            EXPECT_EQ(int(format), r.render) << std::hex << r.type;
        }
        EXPECT_EQ(QPixelFormatTable::DisplayConversionTarget(type), r.target) << std::hex << r.type;
    }
}

}  // namespace
