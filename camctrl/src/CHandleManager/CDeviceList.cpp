/*
 * Works on device lists in place through their pointer arrays, and never copies or frees the
 * records they point to. The serial compare and the manufacturer test read the transport area that
 * nTLayerType selects. SortBySerial and HasIpConflict are built on those two. Every loop is
 * bounded by LM_CC_MAX_DEVICE_NUM as well as by nDeviceNum, so a count above the array's size
 * reads no further than the array.
 */
#include "CDeviceList.h"

#include <cstring>

namespace {

// Where a record's serial number starts and how many bytes of the record follow it. A serial
// number that fills its field runs on into the user-defined name after it, as the cameras'
// own tools compare them; the compare never leaves the record.
const unsigned char* SerialOf(const _LM_CC_DEVICE_INFO_& device, size_t& room) {
    const unsigned char* base = reinterpret_cast<const unsigned char*>(&device);
    const unsigned char* serial = device.nTLayerType == LM_CC_USB3_DEVICE
                                      ? device.SpecialInfo.stUsb3Info.chSerialNumber
                                      : device.SpecialInfo.stGigEInfo.chSerialNumber;
    room = sizeof device - static_cast<size_t>(serial - base);
    return serial;
}

// Compares like strcmp over at most room bytes. The first differing byte decides, compared as
// unsigned, and a zero reached in both ends the compare as equal. Example: "A1" against "A2"
// returns -1 at the second byte.
int CompareBounded(const unsigned char* a, const unsigned char* b, size_t room) {
    for (size_t i = 0; i < room; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

// Length of the text in a fixed-width field: up to its first zero, or the whole width when the
// field holds no zero.
size_t FieldLength(const unsigned char* field, size_t width) {
    const void* end = std::memchr(field, 0, width);
    return end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - field) : width;
}

}  // namespace

// Uses the smaller room of the two records. When the two serials sit at different offsets, as for
// USB3 against GigE, neither read passes its own record's end.
int CDeviceList::CompareSerial(const _LM_CC_DEVICE_INFO_& a, const _LM_CC_DEVICE_INFO_& b) {
    size_t roomA = 0, roomB = 0;
    const unsigned char* sa = SerialOf(a, roomA);
    const unsigned char* sb = SerialOf(b, roomB);
    return CompareBounded(sa, sb, roomA < roomB ? roomA : roomB);
}

// Exact match only: the field's text must have the same length and the same bytes as manufacturer,
// so "Cam" does not match a field holding "CamCo". manufacturer must be a zero-terminated text.
bool CDeviceList::ManufacturerIs(const _LM_CC_DEVICE_INFO_& device, const char* manufacturer) {
    const unsigned char* field;
    size_t width;
    if (device.nTLayerType == LM_CC_USB3_DEVICE) {
        field = device.SpecialInfo.stUsb3Info.chManufacturerName;
        width = sizeof device.SpecialInfo.stUsb3Info.chManufacturerName;
    } else {
        field = device.SpecialInfo.stGigEInfo.chManufacturerName;
        width = sizeof device.SpecialInfo.stGigEInfo.chManufacturerName;
    }
    size_t length = FieldLength(field, width);
    return std::strlen(manufacturer) == length && std::memcmp(field, manufacturer, length) == 0;
}

// Bubble sort that swaps only on a strictly greater serial, which keeps equal serials in their
// order. Each pass settles one more entry at the end, so pass p compares count - p pairs.
void CDeviceList::SortBySerial(_LM_CC_DEVICE_INFO_LIST_& list) {
    uint32_t count = list.nDeviceNum > LM_CC_MAX_DEVICE_NUM ? LM_CC_MAX_DEVICE_NUM : list.nDeviceNum;
    for (uint32_t pass = 1; pass < count; ++pass) {
        for (uint32_t i = 0; i + pass < count; ++i) {
            if (CompareSerial(*list.pDeviceInfo[i], *list.pDeviceInfo[i + 1]) > 0) {
                _LM_CC_DEVICE_INFO_* swap = list.pDeviceInfo[i];
                list.pDeviceInfo[i] = list.pDeviceInfo[i + 1];
                list.pDeviceInfo[i + 1] = swap;
            }
        }
    }
}

// Compacts in place. Every slot read is cleared first, and only matching records are written back
// at the front. Dropped entries and null entries leave the list without being freed.
void CDeviceList::KeepManufacturer(_LM_CC_DEVICE_INFO_LIST_& list, const char* manufacturer) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.nDeviceNum && i < LM_CC_MAX_DEVICE_NUM; ++i) {
        _LM_CC_DEVICE_INFO_* device = list.pDeviceInfo[i];
        list.pDeviceInfo[i] = nullptr;
        if (device && ManufacturerIs(*device, manufacturer)) list.pDeviceInfo[kept++] = device;
    }
    list.nDeviceNum = kept;
}

// Copies pointers, not records. Once list is full it stops without notice, and the rest of tail is
// left out.
void CDeviceList::Append(_LM_CC_DEVICE_INFO_LIST_& list, const _LM_CC_DEVICE_INFO_LIST_& tail) {
    for (uint32_t i = 0; i < tail.nDeviceNum && list.nDeviceNum < LM_CC_MAX_DEVICE_NUM; ++i)
        list.pDeviceInfo[list.nDeviceNum++] = tail.pDeviceInfo[i];
}

// The device's own entry carries the same serial, so it never counts as a conflict. A conflict
// needs equal nCurrentIp and nNetExport together with a serial that differs within the field's
// width.
bool CDeviceList::HasIpConflict(const _LM_CC_DEVICE_INFO_LIST_& gigeList, const _LM_CC_DEVICE_INFO_& device) {
    const _LM_CC_GIGE_DEVICE_INFO_& mine = device.SpecialInfo.stGigEInfo;
    for (uint32_t i = 0; i < gigeList.nDeviceNum && i < LM_CC_MAX_DEVICE_NUM; ++i) {
        const _LM_CC_DEVICE_INFO_* other = gigeList.pDeviceInfo[i];
        if (!other) continue;
        const _LM_CC_GIGE_DEVICE_INFO_& theirs = other->SpecialInfo.stGigEInfo;
        if (theirs.nCurrentIp == mine.nCurrentIp && theirs.nNetExport == mine.nNetExport &&
            std::strncmp(reinterpret_cast<const char*>(theirs.chSerialNumber),
                         reinterpret_cast<const char*>(mine.chSerialNumber), sizeof mine.chSerialNumber) != 0)
            return true;
    }
    return false;
}
