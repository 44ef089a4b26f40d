#include "DescriptionLocation.h"

#include <cstring>
#include <string_view>

#include "GevResult.h"

namespace gvcp {
namespace {

constexpr size_t kSchemeLength = 6;  // "Local:"

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view* s) {
    while (!s->empty() && IsBlank(s->front())) s->remove_prefix(1);
}

// Where the lower-case `needle` first occurs in `text`, letters compared case-blind.
size_t FindCaseBlind(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return std::string_view::npos;
    for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < needle.size() && Lower(text[at + i]) == needle[i]) ++i;
        if (i == needle.size()) return at;
    }
    return std::string_view::npos;
}

// Reads hexadecimal digits up to the first other character, after leading
// spaces and an optional "0x" (cameras write both), however many there are;
// false when there are no digits or the value does not fit in 32 bits.
bool ParseHex(std::string_view s, uint32_t* value) {
    SkipBlanks(&s);
    if (s.size() >= 2 && s[0] == '0' && Lower(s[1]) == 'x') s.remove_prefix(2);
    uint64_t v = 0;
    size_t digits = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFull) return false;
        ++digits;
    }
    if (digits == 0) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

uint32_t ParseLocalUrl(const char* text, size_t size, _LM_XML_STORE_INFO_* record) {
    if (!text || !record) return lmgev::kErrParameter;
    std::string_view all(text, strnlen(text, size));
    // Scheme and extension in any case, as devices write them.
    const size_t scheme = FindCaseBlind(all, "local:");
    if (scheme == std::string_view::npos) return lmgev::kErrResource;
    std::string_view rest = all.substr(scheme + kSchemeLength);
    SkipBlanks(&rest);  // "Local: name.xml" names name.xml

    // The name runs up to its extension; ".zip" wins over ".xml".
    size_t ext = FindCaseBlind(rest, ".zip");
    uint32_t zip = 1;
    if (ext == std::string_view::npos) {
        ext = FindCaseBlind(rest, ".xml");
        zip = 0;
    }
    if (ext == std::string_view::npos) return lmgev::kErrResource;
    const size_t nameLength = ext + 4;
    if (nameLength >= sizeof(record->chFileName)) return lmgev::kErrResource;

    size_t first = rest.find(';', nameLength);
    if (first == std::string_view::npos) return lmgev::kErrResource;
    size_t second = rest.find(';', first + 1);
    if (second == std::string_view::npos) return lmgev::kErrResource;
    std::string_view addressText = rest.substr(first + 1, second - first - 1);
    std::string_view lengthText = rest.substr(second + 1);

    uint32_t address = 0;
    uint32_t length = 0;
    if (!ParseHex(addressText, &address) || !ParseHex(lengthText, &length)) return lmgev::kErrResource;
    // A file of no bytes is no description: the fetch could only fail later.
    if (length == 0 || length > 0xFFFFFFFCu) return lmgev::kErrResource;

    record->nLocation = kLocationDeviceMemory;
    std::memcpy(record->chFileName, rest.data(), nameLength);
    record->nZip = zip;
    record->nAddress = address;
    record->nLength = (length + 3u) & ~3u;
    return lmgev::kOk;
}

}  // namespace gvcp
