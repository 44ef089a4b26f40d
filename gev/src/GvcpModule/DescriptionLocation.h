// Where a device keeps its description file: the text URL of bootstrap
// register First URL ("Local:name.ext;address;length[...]"), parsed by a pure
// function over the bytes read from the device.
#ifndef LM_GEV_DESCRIPTION_LOCATION_H
#define LM_GEV_DESCRIPTION_LOCATION_H

#include <cstddef>
#include <cstdint>

struct _LM_XML_STORE_INFO_ {
    uint32_t nLocation;      // 0: in device memory (the only kind produced)
    char chFileName[256];    // name with extension, as written in the URL
    uint32_t nZip;           // 1 when the name carries ".zip"
    uint32_t nAddress;       // address of the file in device memory
    uint32_t nLength;        // file length rounded up to a multiple of 4
    uint8_t* pData;          // fetched file, owned by the manager
};

namespace gvcp {

constexpr uint32_t kLocationDeviceMemory = 0;

// Parses at most `size` bytes of `text` (a terminating zero ends it sooner).
// Writes only the record's fields; the name is never longer than 255 bytes.
// Returns 0, or 0x80000006 when the text holds no usable local URL.
uint32_t ParseLocalUrl(const char* text, size_t size, _LM_XML_STORE_INFO_* record);

}  // namespace gvcp

#endif
