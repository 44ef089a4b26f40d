/*
 * Unzips a device description's first entry into the caller's buffer, then strips in place a
 * leading byte-order mark with the XML declaration and its line break. MarkLength only decides
 * whether stripping happens; the first "?>" decides how much.
 */
#include "DescriptionFile.h"

#include <GenApi/DescriptionZip.h>

#include <cstring>
#include <vector>

#include "U3vResult.h"

namespace u3v {
namespace {

unsigned MarkLength(const uint8_t* b, uint32_t c) {
    // Longer marks are tested first, because FF FE 00 00 also starts with the two-byte FF FE.
    if (c >= 4 && ((b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) ||
                   (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)))
        return 4;
    if (c >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return 3;
    if (c >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)))
        return 2;
    return 0;
}

}  // namespace

uint32_t DeleteBOM(uint8_t* b, uint32_t c) {
    if (!b || c <= 3)
        return 0;
    const unsigned mark = MarkLength(b, c);
    if (mark == 0 || c <= 4)
        return 0;
    uint32_t p = 4;
    // Example: EF BB BF then "<?xml?>\r\n<r" stops at p = 8, so drop is 10, then 12 after the CR
    // and LF.
    while (p + 1 < c && !(b[p] == '?' && b[p + 1] == '>'))
        ++p;
    if (p + 1 >= c)
        return 0;
    uint32_t drop = p + 2;
    // The line break after the declaration goes too, but nothing else.
    if (drop < c && b[drop] == '\r')
        ++drop;
    if (drop < c && b[drop] == '\n')
        ++drop;
    std::memmove(b, b + drop, c - drop);
    return drop;
}

uint32_t GetXmlDataFromZipData(const uint8_t* zip, uint32_t zipLength, uint8_t* out,
                               uint32_t size, uint32_t* length) {
    if (!zip || !out || !length)
        return LM_E_PARAMETER;
    std::vector<char> text;
    if (!GenApi::UnzipFirstEntry(zip, zipLength, text))
        return LM_E_UNKNOW;
    const uint32_t unpacked = static_cast<uint32_t>(text.size());  // the unzip limit keeps it in range
    *length = unpacked;
    if (size < unpacked)
        return LM_E_FRAMEBUF_SMALL;
    std::memcpy(out, text.data(), unpacked);
    *length = unpacked - DeleteBOM(out, unpacked);
    return LM_OK;
}

}  // namespace u3v
