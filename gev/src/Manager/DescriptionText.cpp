/*
 * Strips a leading byte-order mark together with the XML declaration, in place. It checks the
 * start of the buffer against five marks, searches from byte 4 for the first "?>", and shifts the
 * rest of the buffer to the front.
 */
#include "DescriptionText.h"

#include <cstring>

namespace lmgev {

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
        // Example: "?>" at i = 30 followed by '\n' removes 33 bytes; followed by '<' it removes
        // 32, so the '<' stays at the front.
        uint32_t removed = (i + 2 < size && buffer[i + 2] == '<') ? i + 2 : i + 3;
        if (removed > size) removed = size;
        std::memmove(buffer, buffer + removed, size - removed);
        return removed;
    }
    return 0;
}

}  // namespace lmgev
