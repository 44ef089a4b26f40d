// Record layouts as callers of either word size depend on them. The static_asserts in the
// header pin them at compile time; these cases show the same from a caller's side: bytes
// written through the record are found at the documented offsets, and C agrees with C++.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "LmDeviceApi.h"

extern "C" {
// Declared extern "C" so the unmangled C functions link from C++.
size_t LmCLayoutCount(void);
const char* LmCLayoutName(size_t i);
size_t LmCLayoutValue(size_t i);
}

namespace {

// Chooses between the 32-bit and 64-bit expectations; any pointer size other than 8 counts as
// 32-bit.
constexpr bool k64 = sizeof(void*) == 8;

// memcpy reads at any offset with no alignment or aliasing concerns. The value comes out in host
// byte order.
uint32_t ReadU32At(const void* record, size_t offset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

TEST(CamCtrlRecords, SizesOfBothWordSizes) {
    struct Case {
        const char* name;
        size_t size;
        size_t size32;
        size_t size64;
    };
    // For example, the device list is a count plus 256 pointers: 4 + 256 * 4 = 1028 on 32-bit and
    // 8 + 256 * 8 = 2056 on 64-bit.
    const Case cases[] = {
        {"_LM_CC_DEVICE_INFO_", sizeof(_LM_CC_DEVICE_INFO_), 572, 572},
        {"_LM_CC_DEVICE_INFO_LIST_", sizeof(_LM_CC_DEVICE_INFO_LIST_), 1028, 2056},
        {"_LM_FRAME_OUT_INFO_EX_", sizeof(_LM_FRAME_OUT_INFO_EX_), 260, 264},
        {"_LM_FRAME_OUT_INFO_", sizeof(_LM_FRAME_OUT_INFO_), 52, 56},
        {"_LM_ALL_MATCH_INFO_", sizeof(_LM_ALL_MATCH_INFO_), 12, 24},
        {"_LM_NETTRANS_INFO_", sizeof(_LM_NETTRANS_INFO_), 12, 16},
        {"_LMCC_INTVALUE_T", sizeof(_LMCC_INTVALUE_T), 32, 32},
        {"_LMCC_FLOATVALUE_T", sizeof(_LMCC_FLOATVALUE_T), 28, 28},
        {"_LMCC_ENUMVALUE_T", sizeof(_LMCC_ENUMVALUE_T), 280, 280},
        {"_LM_PIXEL_CONVERT_PARAM_T_", sizeof(_LM_PIXEL_CONVERT_PARAM_T_), 40, 56},
        {"_LM_CC_IMAGE_SAVE_PARAM_", sizeof(_LM_CC_IMAGE_SAVE_PARAM_), 40, 56},
        {"_LM_XML_NODE_FEATURE_", sizeof(_LM_XML_NODE_FEATURE_), 1176, 1176},
        {"_LM_XML_NODES_LIST_", sizeof(_LM_XML_NODES_LIST_), 150532, 150532},
        {"_LM_XML_ENUMERATION_FEATURE_", sizeof(_LM_XML_ENUMERATION_FEATURE_), 5352, 5352},
        {"_LM_XML_ENUMENTRY_FEATURE_", sizeof(_LM_XML_ENUMENTRY_FEATURE_), 10620, 10624},
    };
    // The record name is printed so a failure shows which record differs.
    for (const Case& c : cases) EXPECT_EQ(c.size, k64 ? c.size64 : c.size32) << c.name;
}

TEST(CamCtrlRecords, FrameLengthAtByte36Or40) {
    _LM_FRAME_OUT_INFO_EX_ info;
    std::memset(&info, 0, sizeof info);
    info.nFrameLen = 0x12345678;
    info.enPixelType = LM_GVSP_PIX_BAYRG12_PACKED;
    EXPECT_EQ(ReadU32At(&info, k64 ? 40 : 36), 0x12345678u);
    // The 8-byte pixel type holds the code in its low half and 0 in its high half.
    EXPECT_EQ(ReadU32At(&info, k64 ? 8 : 4), 0x010C002Bu);
    EXPECT_EQ(ReadU32At(&info, k64 ? 12 : 8), 0u);

    _LM_FRAME_OUT_INFO_ shortInfo;
    std::memset(&shortInfo, 0, sizeof shortInfo);
    shortInfo.nFrameLen = 77;
    // The short record keeps the frame length at the same offset as the extended one.
    EXPECT_EQ(ReadU32At(&shortInfo, k64 ? 40 : 36), 77u);
}

TEST(CamCtrlRecords, TransportPartsShareTheAreaAtByte32) {
    _LM_CC_DEVICE_INFO_ info;
    std::memset(&info, 0, sizeof info);
    info.nTLayerType = LM_CC_USB3_DEVICE;
    std::strcpy(reinterpret_cast<char*>(info.SpecialInfo.stUsb3Info.chSerialNumber), "U3V-0001");
    // nTLayerType sits at byte 12, and LM_CC_USB3_DEVICE is stored there as 4.
    EXPECT_EQ(ReadU32At(&info, 12), 4u);
    // SpecialInfo starts at byte 32, and the USB3 serial number lies 396 bytes into it.
    EXPECT_STREQ(reinterpret_cast<const char*>(&info) + 32 + 396, "U3V-0001");

    // The GigE part overlays the same area: the current address is at 32 + 8 and nNetExport at 32
    // + 196.
    info.SpecialInfo.stGigEInfo.nCurrentIp = 0xC0A80102;
    info.SpecialInfo.stGigEInfo.nNetExport = 0xC0A80101;
    EXPECT_EQ(ReadU32At(&info, 32 + 8), 0xC0A80102u);
    EXPECT_EQ(ReadU32At(&info, 32 + 196), 0xC0A80101u);
}

TEST(CamCtrlRecords, ListPointersAfterTheCount) {
    _LM_CC_DEVICE_INFO_LIST_ list;
    std::memset(&list, 0, sizeof list);
    _LM_CC_DEVICE_INFO_ device{};
    list.nDeviceNum = 1;
    list.pDeviceInfo[0] = &device;
    void* first;
    // The pointer array follows the count at byte 4, or at byte 8 on 64-bit, and is read with
    // memcpy because the stored value is a pointer.
    std::memcpy(&first, reinterpret_cast<unsigned char*>(&list) + (k64 ? 8 : 4), sizeof first);
    EXPECT_EQ(first, &device);
}

TEST(CamCtrlRecords, CAndCxxAgree) {
    // The keys mirror the names in the C table: a plain record name for a size, "record.field" for
    // an offset.
    const std::map<std::string, size_t> cxx = {
        {"_LM_CC_DEVICE_INFO_", sizeof(_LM_CC_DEVICE_INFO_)},
        {"_LM_CC_DEVICE_INFO_.SpecialInfo", offsetof(_LM_CC_DEVICE_INFO_, SpecialInfo)},
        {"_LM_CC_DEVICE_INFO_LIST_", sizeof(_LM_CC_DEVICE_INFO_LIST_)},
        {"_LM_CC_DEVICE_INFO_LIST_.pDeviceInfo", offsetof(_LM_CC_DEVICE_INFO_LIST_, pDeviceInfo)},
        {"_LM_FRAME_OUT_INFO_EX_", sizeof(_LM_FRAME_OUT_INFO_EX_)},
        {"_LM_FRAME_OUT_INFO_EX_.enPixelType", offsetof(_LM_FRAME_OUT_INFO_EX_, enPixelType)},
        {"_LM_FRAME_OUT_INFO_EX_.nFrameLen", offsetof(_LM_FRAME_OUT_INFO_EX_, nFrameLen)},
        {"_LM_FRAME_OUT_INFO_EX_.nChunkValue16", offsetof(_LM_FRAME_OUT_INFO_EX_, nChunkValue16)},
        {"_LM_FRAME_OUT_INFO_", sizeof(_LM_FRAME_OUT_INFO_)},
        {"_LM_ALL_MATCH_INFO_", sizeof(_LM_ALL_MATCH_INFO_)},
        {"_LM_NETTRANS_INFO_", sizeof(_LM_NETTRANS_INFO_)},
        {"_LMCC_ENUMVALUE_T", sizeof(_LMCC_ENUMVALUE_T)},
        {"_LM_IMAGE_BASIC_INFO_", sizeof(_LM_IMAGE_BASIC_INFO_)},
        {"_LM_PIXEL_CONVERT_PARAM_T_", sizeof(_LM_PIXEL_CONVERT_PARAM_T_)},
        {"_LM_PIXEL_CONVERT_PARAM_T_.nDstBufferSize", offsetof(_LM_PIXEL_CONVERT_PARAM_T_, nDstBufferSize)},
        {"_LM_CC_IMAGE_SAVE_PARAM_", sizeof(_LM_CC_IMAGE_SAVE_PARAM_)},
        {"_LM_CC_IMAGE_SAVE_PARAM_.nJpgQuality", offsetof(_LM_CC_IMAGE_SAVE_PARAM_, nJpgQuality)},
        {"_LM_XML_NODES_LIST_", sizeof(_LM_XML_NODES_LIST_)},
        {"_LM_XML_INTEGER_FEATURE_", sizeof(_LM_XML_INTEGER_FEATURE_)},
        {"_LM_XML_ENUMERATION_FEATURE_", sizeof(_LM_XML_ENUMERATION_FEATURE_)},
        {"_LM_XML_ENUMENTRY_FEATURE_", sizeof(_LM_XML_ENUMENTRY_FEATURE_)},
        {"_LM_XML_ENUMENTRY_FEATURE_.nValue", offsetof(_LM_XML_ENUMENTRY_FEATURE_, nValue)},
    };
    // Equal counts plus a successful lookup for each C entry mean both sides list the same
    // entries, provided no name appears twice.
    ASSERT_EQ(LmCLayoutCount(), cxx.size());
    for (size_t i = 0; i < LmCLayoutCount(); ++i) {
        auto it = cxx.find(LmCLayoutName(i));
        ASSERT_NE(it, cxx.end()) << LmCLayoutName(i);
        EXPECT_EQ(LmCLayoutValue(i), it->second) << LmCLayoutName(i);
    }
}

}  // namespace
