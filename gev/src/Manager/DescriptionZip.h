// A zipped description held in memory: its first entry, and the byte-order
// mark and XML declaration that the plain text is handed out without.
// Pure functions over bytes.
#ifndef LM_GEV_DESCRIPTIONZIP_H
#define LM_GEV_DESCRIPTIONZIP_H

#include <cstddef>
#include <cstdint>

namespace lmgev {

struct ZipEntry {
    uint32_t method;            // 0 stored, 8 deflated
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    size_t dataOffset;          // of the entry's bytes in the archive
};

// The first entry named by the central directory; false for an archive that
// cannot be read or whose entry lies outside it.
bool FindFirstZipEntry(const uint8_t* zip, size_t size, ZipEntry* entry);
// Inflates the entry into out (capacity at least entry.uncompressedSize); false on a damaged entry.
bool UnzipEntry(const uint8_t* zip, size_t size, const ZipEntry& entry, uint8_t* out, size_t capacity);
// Removes a byte-order mark with the XML declaration (and one line break after
// it) from the start of buffer; returns the number of bytes removed.
uint32_t DeleteBOM(uint8_t* buffer, uint32_t size);

}  // namespace lmgev

#endif
