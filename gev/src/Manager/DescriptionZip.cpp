/*
 * Reads the first entry of a ZIP archive held in memory and unpacks it, with a copy of the
 * byte-order-mark strip. FindFirstZipEntry finds the end record, follows it to the first central
 * directory header and then to that entry's local header, checking each offset against size before
 * reading. UnzipEntry copies a stored entry or inflates a deflated one with zlib. Every multi-byte
 * field is little-endian and is read through Le16 or Le32.
 */
#include "DescriptionZip.h"

#include <zlib.h>

#include <cstring>

namespace lmgev {

namespace {
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
}  // namespace

bool FindFirstZipEntry(const uint8_t* zip, size_t size, ZipEntry* entry) {
    if (!zip || !entry || size < kEndSize) return false;
    // The end record sits in the last 22 + 65535 bytes (its comment follows it).
    size_t end = size - kEndSize + 1;
    const size_t floor = size > kEndSize + 0xFFFF ? size - kEndSize - 0xFFFF : 0;
    bool found = false;
    // Scans backwards from the last offset where a 22-byte record fits, down to floor inclusive;
    // for example, size 100 tests offsets 78, 77, … down to 0.
    while (end-- > floor) {
        if (Le32(zip + end) == kEndSignature) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    const size_t central = Le32(zip + end + 16);
    // Comparing size - central, not central + 46, keeps the check from overflowing; the whole
    // 46-byte header must lie inside the archive before its fields at offsets 10 to 45 are read.
    if (central > size || size - central < kCentralSize || Le32(zip + central) != kCentralSignature) return false;
    const uint8_t* c = zip + central;
    const size_t local = Le32(c + 42);
    if (local > size || size - local < kLocalSize || Le32(zip + local) != kLocalSignature) return false;
    // The data starts after the 30-byte local header, the file name and the extra field, whose
    // lengths sit at offsets 26 and 28 of the local header.
    const size_t data = local + kLocalSize + Le16(zip + local + 26) + Le16(zip + local + 28);
    entry->method = Le16(c + 10);
    entry->compressedSize = Le32(c + 20);
    entry->uncompressedSize = Le32(c + 24);
    entry->dataOffset = data;
    return data <= size && size - data >= entry->compressedSize && (entry->method == 0 || entry->method == 8);
}

bool UnzipEntry(const uint8_t* zip, size_t size, const ZipEntry& entry, uint8_t* out, size_t capacity) {
    if (!zip || !out || capacity < entry.uncompressedSize || entry.dataOffset > size ||
        size - entry.dataOffset < entry.compressedSize)
        return false;
    if (entry.method == 0) {
        if (entry.compressedSize != entry.uncompressedSize) return false;
        std::memcpy(out, zip + entry.dataOffset, entry.uncompressedSize);
        return true;
    }
    z_stream s{};
    // Negative window bits select raw deflate with no zlib header, the form in which ZIP entries
    // are stored.
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return false;
    s.next_in = const_cast<Bytef*>(zip + entry.dataOffset);
    s.avail_in = entry.compressedSize;
    s.next_out = out;
    s.avail_out = entry.uncompressedSize;
    // A single Z_FINISH call with output capped at uncompressedSize; success needs the stream to
    // end exactly there, so both a short result and one that would run past the cap are refused.
    const int r = inflate(&s, Z_FINISH);
    const bool ok = r == Z_STREAM_END && s.total_out == entry.uncompressedSize;
    inflateEnd(&s);
    return ok;
}

uint32_t DeleteBOM(uint8_t* buffer, uint32_t size) {
    if (!buffer || size <= 4) return 0;
    static const struct { uint8_t bytes[4]; uint32_t length; } kMarks[] = {
        {{0xFF, 0xFE, 0x00, 0x00}, 4}, {{0x00, 0x00, 0xFE, 0xFF}, 4}, {{0xEF, 0xBB, 0xBF, 0}, 3},
        {{0xFF, 0xFE, 0, 0}, 2}, {{0xFE, 0xFF, 0, 0}, 2}};
    bool marked = false;
    for (const auto& m : kMarks) marked |= std::memcmp(buffer, m.bytes, m.length) == 0;
    if (!marked) return 0;
    for (uint32_t i = 4; i + 1 < size; ++i) {
        if (buffer[i] != '?' || buffer[i + 1] != '>') continue;
        uint32_t removed = (i + 2 < size && buffer[i + 2] == '<') ? i + 2 : i + 3;
        if (removed > size) removed = size;
        std::memmove(buffer, buffer + removed, size - removed);
        return removed;
    }
    return 0;
}

}  // namespace lmgev
