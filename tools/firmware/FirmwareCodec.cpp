/*
 * Reads enciphered firmware packages and cuts a one-model package out of a multi-model one.
 * Package::open deciphers the header and entry table with the package key, checks their checksum
 * and loads the model table's text. extract_dev_type and repack_ex then walk that text with the
 * key=value helpers. The key is process-wide state behind a mutex, so firm_set_secret_key must run
 * before any package can be opened. repack_ex builds and enciphers a new header and table, then
 * copies the chosen files through a temporary file that replaces the destination.
 */
#include "FirmwareCodec.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards g_key and g_keySet; every reader and writer of the key takes it.
std::mutex g_keyMutex;
// Meaningful only while g_keySet is true; cleared to zeros when the key is withdrawn.
unsigned char g_key[FIRM_KEY_LEN];
bool g_keySet = false;

// A copy of the package key for one call; false when none is set.
bool CopyKey(unsigned char (&key)[FIRM_KEY_LEN]) {
    // The key is copied while locked, so a concurrent clear or set cannot change it halfway
    // through a decode.
    std::lock_guard<std::mutex> lock(g_keyMutex);
    if (!g_keySet) return false;
    memcpy(key, g_key, sizeof(key));
    return true;
}

// Little-endian read of a 32-bit field, independent of host byte order; PutU32 is its inverse.
uint32_t GetU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Why a package was refused, on standard output like the codec's other diagnostics; returns the
// FirmRepackResult given.
int Refuse(const char* path, const char* why, int result = FIRM_REPACK_DAMAGED) {
    // The default result is FIRM_REPACK_DAMAGED, so most callers pass only the reason.
    printf("firmware package %s refused: %s\n", path, why);
    return result;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Reads exactly len bytes at offset; false on a short read or seek failure.
bool ReadAt(FILE* f, uint64_t offset, unsigned char* buffer, size_t len) {
    // fseeko with off_t reaches offsets past 2 GiB where long would not.
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return fread(buffer, 1, len, f) == len;
}

// Plain form of one 128-byte table entry; name gets one extra byte so a full 32-character name
// still ends in NUL.
struct Entry {
    char name[FIRM_NAME_LEN + 1];
    uint32_t offset;
    uint32_t length;
    uint32_t chksum;
};

// A package opened and checked: header, entry table and model table in plain form. Every offset,
// length and count read from the file is checked against the file's size and the limits before use.
struct Package {
    // Kept for the diagnostics Refuse prints; borrowed from the caller, not owned.
    const char* path = nullptr;
    FilePtr file;
    uint64_t fileSize = 0;
    unsigned char header[FIRM_HEADER_LEN] = {};
    // The deciphered entry table, count * FIRM_ENTRY_LEN bytes; entry(i) requires i < count.
    std::vector<unsigned char> table;
    uint32_t count = 0;
    // Deciphered model table text, cut at its first NUL; empty when the table could not be
    // deciphered.
    std::string modelTable;

    Entry entry(uint32_t i) const {
        const unsigned char* e = table.data() + size_t(i) * FIRM_ENTRY_LEN;
        Entry out;
        memcpy(out.name, e + FIRM_ENTRY_OFF_NAME, FIRM_NAME_LEN);
        out.name[FIRM_NAME_LEN] = '\0';
        out.offset = GetU32(e + FIRM_ENTRY_OFF_OFFSET);
        out.length = GetU32(e + FIRM_ENTRY_OFF_LENGTH);
        out.chksum = GetU32(e + FIRM_ENTRY_OFF_CHKSUM);
        return out;
    }
    // The entry's bytes lie inside the file and inside the file buffer's limit.
    bool inFile(const Entry& e) const {
        // Summed in 64 bits so a 32-bit offset near the top cannot wrap: offset 0xFFFFFF00 plus
        // length 0x200 stays past any file size instead of becoming 0x100.
        return e.length <= FIRM_FILE_LIMIT && uint64_t(e.offset) + e.length <= fileSize;
    }

    // FIRM_REPACK_DONE with the tables read, or why the file is no package that can be read.
    int open(const char* packagePath) {
        path = packagePath;
        if (path == nullptr) return FIRM_REPACK_UNREADABLE;
        file.reset(fopen(path, "rb"));
        if (!file) return FIRM_REPACK_UNREADABLE;
        struct stat st {};
        if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
            return Refuse(path, "not a regular file", FIRM_REPACK_UNREADABLE);
        fileSize = uint64_t(st.st_size);
        // Each step below relies on the ones before: the size bounds every later read, and the
        // deciphered magic is checked before any field is trusted.
        if (fileSize < FIRM_HEADER_LEN) return Refuse(path, "shorter than its header", FIRM_REPACK_NOT_PACKAGE);

        unsigned char stored[FIRM_HEADER_LEN];
        if (!ReadAt(file.get(), 0, stored, sizeof(stored)))
            return Refuse(path, "header cannot be read", FIRM_REPACK_UNREADABLE);
        // A nonzero result from the decoder here means the key is not set, so no field of the
        // package can be read.
        if (prase_firm(stored, FIRM_HEADER_LEN, header, nullptr, 0) != 0) return FIRM_REPACK_NO_KEY;
        if (GetU32(header + FIRM_OFF_MAGIC) != FIRM_MAGIC)
            return Refuse(path, "no package magic", FIRM_REPACK_NOT_PACKAGE);

        count = GetU32(header + FIRM_OFF_FILE_COUNT);
        // Dividing the limit instead of multiplying count cannot overflow; the limit allows at
        // most 0x100000 / 128 = 8192 entries.
        if (count > FIRM_TABLE_LIMIT / FIRM_ENTRY_LEN) return Refuse(path, "entry table larger than 1 MiB");
        const size_t tableLen = size_t(count) * FIRM_ENTRY_LEN;
        if (FIRM_HEADER_LEN + uint64_t(tableLen) > fileSize) return Refuse(path, "entry table runs past the end");
        std::vector<unsigned char> storedTable(tableLen);
        table.assign(tableLen, 0);
        if (tableLen > 0) {
            if (!ReadAt(file.get(), FIRM_HEADER_LEN, storedTable.data(), tableLen))
                return Refuse(path, "entry table cannot be read", FIRM_REPACK_UNREADABLE);
            // Enciphered and plain tables are separate buffers; the table length is whole blocks
            // because FIRM_ENTRY_LEN is a multiple of 16.
            if (prase_firm(storedTable.data(), int(tableLen), table.data(), nullptr, 0) != 0) return FIRM_REPACK_NO_KEY;
        }
        // With the magic right, a header or table that fails its checksum is a damaged package,
        // whatever a damaged entry would make it look like (a missing model table reads as a
        // file to send whole).
        unsigned int headChksum = 0;
        const int checkedInHeader = FIRM_HEADER_LEN - FIRM_OFF_HEADER_LEN;
        // The checksum covers the header from its length field to its end (bytes 8 to 383), then
        // the whole table, chained as one CRC; the magic and checksum fields lie outside it.
        firm_chksum_ex(header + FIRM_OFF_HEADER_LEN, checkedInHeader, table.data(), int(tableLen), &headChksum);
        if (headChksum != GetU32(header + FIRM_OFF_CHKSUM)) return Refuse(path, "header checksum does not match");

        uint32_t i = 0;
        for (; i < count; ++i)
            if (memcmp(table.data() + size_t(i) * FIRM_ENTRY_LEN, FIRM_MODEL_TABLE, sizeof(FIRM_MODEL_TABLE)) == 0) break;
        if (i == count) return Refuse(path, "no model table", FIRM_REPACK_NOT_PACKAGE);
        const Entry models = entry(i);
        if (!inFile(models)) return Refuse(path, "model table lies outside the file");
        std::vector<unsigned char> storedModels(models.length);
        // One extra zero byte ends the text even when the deciphered table has no NUL of its own.
        std::vector<unsigned char> plainModels(size_t(models.length) + 1, 0);
        if (models.length > 0 && !ReadAt(file.get(), models.offset, storedModels.data(), models.length))
            return Refuse(path, "model table cannot be read", FIRM_REPACK_UNREADABLE);
        // A length that is not whole blocks leaves the text empty (the decoder says why).
        const bool deciphered = prase_firm(storedModels.data(), int(models.length), plainModels.data(), nullptr, 0) == 0;
        // Assigned whether or not deciphering worked, so a failed table leaves the zero-filled
        // buffer and an empty string.
        modelTable.assign(reinterpret_cast<const char*>(plainModels.data()));
        return deciphered ? int(FIRM_REPACK_DONE) : Refuse(path, "model table is not whole blocks");
    }

    // The first entry whose name is the given name.
    bool findEntry(const char* name, Entry& out) const {
        // Linear search; with duplicate names the earliest entry wins.
        for (uint32_t i = 0; i < count; ++i) {
            const Entry e = entry(i);
            if (strcmp(e.name, name) == 0) {
                out = e;
                return true;
            }
        }
        return false;
    }

    // The entry's bytes, checked against the checksum the entry records.
    bool readEntry(const Entry& e, std::vector<unsigned char>& bytes, unsigned int& chksum) const {
        // The caller's buffer is reused between calls and resized to the entry's length, which
        // inFile has already bounded.
        bytes.resize(e.length);
        if (e.length > 0 && !ReadAt(file.get(), e.offset, bytes.data(), e.length)) return false;
        // chksum is set for the caller even when it does not match, but not when the read fails.
        firm_chksum(bytes.data(), int(e.length), &chksum);
        return chksum == e.chksum;
    }
};

// Writes the whole buffer; false on a short write.
bool WriteAll(FILE* f, const unsigned char* data, size_t len) { return len == 0 || fwrite(data, 1, len, f) == len; }

}  // namespace

// Only a key of exactly FIRM_KEY_LEN (32) bytes is accepted, the AES-256 size RunPackageKey uses;
// it replaces any earlier key.
bool firm_set_secret_key(const unsigned char* key, size_t len) {
    if (key == nullptr || len != FIRM_KEY_LEN) return false;
    std::lock_guard<std::mutex> lock(g_keyMutex);
    memcpy(g_key, key, FIRM_KEY_LEN);
    g_keySet = true;
    return true;
}

void firm_clear_secret_key() {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    // Zeroed as well as flagged unset, so the old key does not stay in memory.
    memset(g_key, 0, sizeof(g_key));
    g_keySet = false;
}

bool firm_has_secret_key() {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    return g_keySet;
}

// Must run before orx_aes_encrypt or orx_aes_decrypt on ctx: nr records which union member of enc
// and dec holds the schedule. Returns 0 on success, 1 for a null argument or an unsupported size.
int orx_aes_set_key(orx_aes_context* ctx, const unsigned char* key, int keybits) {
    if (ctx == nullptr || key == nullptr) return 1;
    switch (keybits) {
    case 128:
        aes128_set_encrypt_key(&ctx->enc.k128, key);
        aes128_set_decrypt_key(&ctx->dec.k128, key);
        ctx->nr = 10;
        return 0;
    case 192:
        aes192_set_encrypt_key(&ctx->enc.k192, key);
        aes192_set_decrypt_key(&ctx->dec.k192, key);
        ctx->nr = 12;
        return 0;
    case 256:
        aes256_set_encrypt_key(&ctx->enc.k256, key);
        aes256_set_decrypt_key(&ctx->dec.k256, key);
        ctx->nr = 14;
        return 0;
    default: return 1;
    }
}

void orx_aes_encrypt(orx_aes_context* ctx, const unsigned char input[16], unsigned char output[16]) {
    // Selects the schedule by nr; any value other than 10 or 12 uses the 256-bit member.
    switch (ctx->nr) {
    case 10: aes128_encrypt(&ctx->enc.k128, 16, output, input); break;
    case 12: aes192_encrypt(&ctx->enc.k192, 16, output, input); break;
    default: aes256_encrypt(&ctx->enc.k256, 16, output, input); break;
    }
}

void orx_aes_decrypt(orx_aes_context* ctx, const unsigned char input[16], unsigned char output[16]) {
    switch (ctx->nr) {
    case 10: aes128_decrypt(&ctx->dec.k128, 16, output, input); break;
    case 12: aes192_decrypt(&ctx->dec.k192, 16, output, input); break;
    default: aes256_decrypt(&ctx->dec.k256, 16, output, input); break;
    }
}

namespace {

// Runs whole 16-byte blocks through the package key, one block at a time (ECB).
bool RunPackageKey(const unsigned char* src, unsigned char* dst, int len, bool encrypt) {
    unsigned char key[FIRM_KEY_LEN];
    if (!CopyKey(key)) {
        printf("firmware package key is not set\n");
        return false;
    }
    orx_aes_context ctx;
    // Only a 256-bit schedule is used; the key copy is wiped once the schedule is built, and the
    // context once the run ends.
    orx_aes_set_key(&ctx, key, 256);
    memset(key, 0, sizeof(key));
    // len must be a multiple of 16, which both public callers check first; each block is handled
    // on its own with no chaining.
    for (int i = 0; i < len; i += 16) {
        if (encrypt)
            orx_aes_encrypt(&ctx, src + i, dst + i);
        else
            orx_aes_decrypt(&ctx, src + i, dst + i);
    }
    memset(&ctx, 0, sizeof(ctx));
    return true;
}

}  // namespace

// Returns 0 with outLen equal to len, or -1 for bad arguments or no key; dst must hold len bytes.
int firm_aes_encode(const unsigned char* src, unsigned char* dst, int len, int* outLen) {
    if (src == nullptr || dst == nullptr || outLen == nullptr || len < 0 || len % 16 != 0) return -1;
    if (!RunPackageKey(src, dst, len, true)) return -1;
    *outLen = len;
    return 0;
}

// Deciphers len bytes into dst; -1 for bad arguments, a length that is not whole blocks, or no
// key.
int aes_decode(const unsigned char* src, unsigned char* dst, int len) {
    if (src == nullptr || dst == nullptr || len < 0 || len % 16 != 0) {
        printf("firm_encode input param invaild: iLen  %d   MUST 16 mode \n", len);
        return -1;
    }
    return RunPackageKey(src, dst, len, false) ? 0 : -1;
}

int prase_firm(const unsigned char* src, int len, unsigned char* dst, void* /*reserved*/, int flag) {
    if (flag != 0) {
        printf("This flag parse is not support\n");
        return 0;
    }
    if (src == nullptr || dst == nullptr) return 0;
    // With flag 0 this is aes_decode, and its 0 or -1 is what Package::open tests.
    return aes_decode(src, dst, len);
}

// A length of zero or less, or null data, leaves the register unchanged, so an empty buffer
// contributes nothing to a chain.
unsigned int mtd_crc32(unsigned int crc, const unsigned char* data, int len) {
    if (len <= 0 || data == nullptr) return crc;
    // zlib's CRC-32 inverts before and after; undo both for the plain register update.
    return ~static_cast<unsigned int>(crc32_z(~crc & 0xFFFFFFFFu, data, size_t(len)));
}

int firm_chksum(const unsigned char* data, int len, unsigned int* out) {
    if (out == nullptr) return -1;
    *out = mtd_crc32(0xFFFFFFFFu, data, len);
    return 0;
}

int firm_chksum_ex(const unsigned char* data, int len, const unsigned char* data2, int len2, unsigned int* out) {
    if (data == nullptr || out == nullptr) {
        printf("input param failed %p %p %p \n", static_cast<const void*>(data), static_cast<const void*>(data2),
               static_cast<void*>(out));
        return -1;
    }
    unsigned int crc = mtd_crc32(0xFFFFFFFFu, data, len);
    // Continuing from the first register gives the same value as one CRC over the two buffers
    // joined, which lets header and table be checked without copying them together.
    if (data2 != nullptr) crc = mtd_crc32(crc, data2, len2);
    *out = crc;
    return 0;
}

// Returns the k-th (counting from 0) occurrence of pattern in text, or null; the search resumes
// after each match, so matches never overlap: in "aaaa", pattern "aa" with k = 1 lands at offset
// 2.
const char* strstrEx(const char* text, const char* pattern, int k) {
    if (text == nullptr || pattern == nullptr || k < 0 || *pattern == '\0') return nullptr;
    const size_t step = strlen(pattern);
    const char* p = text;
    for (int i = 0;; ++i) {
        p = strstr(p, pattern);
        if (p == nullptr || i == k) return p;
        p += step;
    }
}

unsigned int strHex2dec(const char* text) {
    // Only "0x" or "0X" followed by at least one hex digit is parsed; any other character anywhere
    // gives 0.
    if (text == nullptr || strlen(text) <= 2) return 0;
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
    unsigned int value = 0;
    for (const char* p = text + 2; *p; ++p) {
        unsigned int digit;
        if (*p >= '0' && *p <= '9')
            digit = unsigned(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            digit = unsigned(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            digit = unsigned(*p - 'A' + 10);
        else
            return 0;
        // Wraps modulo 2^32 past eight digits; "0x1A" gives 1 * 16 + 10 = 26.
        value = value * 16 + digit;
    }
    return value;
}

namespace {

// The first "key=" at or after text, where its values start, and the line feed that ends them.
bool FindKeyLine(const char* text, const char* key, const char** values, const char** lineEnd) {
    if (text == nullptr || key == nullptr) return false;
    const size_t keyLen = strlen(key);
    // keyEq holds key, "=" and NUL in FIRM_NAME_LEN bytes, so a key may have at most 30
    // characters.
    if (keyLen == 0 || keyLen + 1 > FIRM_NAME_LEN - 1) return false;  // key and "=" within 31 characters
    char keyEq[FIRM_NAME_LEN];
    memcpy(keyEq, key, keyLen);
    keyEq[keyLen] = '=';
    keyEq[keyLen + 1] = '\0';
    // Matched as a plain substring, so the first "key=" anywhere at or after text counts, even
    // inside a longer name or a later section.
    const char* p = strstr(text, keyEq);
    if (p == nullptr) return false;
    const char* lf = strchr(p, '\n');
    // A line with no line feed after it is treated as missing.
    if (lf == nullptr) return false;
    *values = p + keyLen + 1;
    *lineEnd = lf;
    return true;
}

}  // namespace

int find_key_value_num(const char* text, const char* key) {
    const char* values = nullptr;
    const char* lf = nullptr;
    if (!FindKeyLine(text, key, &values, &lf)) return 0;
    int n = 0;
    // Counts semicolons between "=" and the line feed: "dev_type=0x1;0x2;\n" gives 2, and a final
    // value without ";" is not counted.
    for (const char* p = values; p < lf; ++p)
        if (*p == ';') ++n;
    return n;
}

// Fills n slots from one line, each value ending in ";"; returns 1 only if all n are found, and
// slots already filled before a failure keep their new text.
int find_key_value(const char* text, const char* key, char (*slots)[FIRM_NAME_LEN], int n) {
    if (slots == nullptr || n <= 0) return 0;
    const char* q = nullptr;
    const char* lf = nullptr;
    if (!FindKeyLine(text, key, &q, &lf)) return 0;
    for (int i = 0; i < n; ++i) {
        // Searching only up to lf keeps each value on the key's own line.
        const char* semi = static_cast<const char*>(memchr(q, ';', size_t(lf - q)));
        if (semi == nullptr) return 0;
        const size_t len = size_t(semi - q);
        if (len > FIRM_NAME_LEN - 1) return 0;  // a value has at most 31 characters
        // The slot is zeroed first, so a copied value of up to 31 characters always ends in NUL.
        memset(slots[i], 0, FIRM_NAME_LEN);
        memcpy(slots[i], q, len);
        q = semi + 1;
    }
    return 1;
}

// Returns how many models the package lists, writing at most capacity of them into records; with
// records null it only counts. Any malformed section makes the result 0, dropping the sections
// already counted.
int extract_dev_type(const char* path, _DEV_TYPE_* records, int capacity) {
    Package pkg;
    if (pkg.open(path) != FIRM_REPACK_DONE) return 0;
    const char* text = pkg.modelTable.c_str();
    int total = 0;
    int occurrence = 0;
    for (;;) {
        // Sections are found by their n-th "[LM" marker; occurrence advances by each section's
        // type count, so every listed name is taken as one marker.
        const char* section = strstrEx(text, "[LM", occurrence);
        if (section == nullptr) return total;
        const int n = find_key_value_num(section, "dev_type");
        if (n == 0) return 0;
        if (n > FIRM_MAX_DEV_TYPES) {
            Refuse(path, "a section lists more than 10 device types");
            return 0;
        }
        char values[FIRM_MAX_DEV_TYPES][FIRM_NAME_LEN];
        if (!find_key_value(section, "dev_type", values, n)) return 0;
        for (int k = 0; k < n; ++k) {
            // The k-th model name of the section pairs with its k-th dev_type value; the name runs
            // up to "]" and must fit in 31 characters.
            const char* name = strstrEx(section, "LM", k);
            const char* end = name ? strchr(name, ']') : nullptr;
            if (end == nullptr || end - name > FIRM_NAME_LEN - 1) {
                Refuse(path, "a model name is malformed");
                return 0;
            }
            // Records past capacity are counted in total but not written.
            if (records != nullptr && total + k < capacity) {
                _DEV_TYPE_& r = records[total + k];
                memset(&r, 0, sizeof(r));
                r.dev_type = strHex2dec(values[k]);
                memcpy(r.dev_name, name, size_t(end - name));
            }
        }
        total += n;
        occurrence += n;
    }
}

// Writes the package's section for devType as a one-model package at dstPath and returns a
// FirmRepackResult. Nothing is written at dstPath unless every check passes.
int repack_ex(const char* srcPath, unsigned int devType, const char* dstPath) {
    if (dstPath == nullptr || *dstPath == '\0') return FIRM_REPACK_NOT_WRITTEN;
    Package pkg;
    const int opened = pkg.open(srcPath);
    if (opened != FIRM_REPACK_DONE) return opened;
    const char* text = pkg.modelTable.c_str();

    // The section that lists the type; later keys are looked up from there on. Once the package
    // opened, whatever does not hold together in it is damage, only a missing type is not.
    const char* place = nullptr;
    int n = 0;
    char types[FIRM_MAX_DEV_TYPES][FIRM_NAME_LEN];
    // Each dev_type line in turn is parsed until one lists devType; n and types keep the matching
    // line's values, which go into the new header.
    for (int h = 0; place == nullptr; ++h) {
        const char* p = strstrEx(text, "dev_type", h);
        if (p == nullptr) return FIRM_REPACK_NO_SECTION;
        n = find_key_value_num(p, "dev_type");
        if (n == 0) return Refuse(srcPath, "a dev_type line lists no type");
        if (n > FIRM_MAX_DEV_TYPES) return Refuse(srcPath, "a section lists more than 10 device types");
        if (!find_key_value(p, "dev_type", types, n)) return Refuse(srcPath, "a dev_type line is malformed");
        for (int k = 0; k < n; ++k)
            if (strHex2dec(types[k]) == devType) place = p;
    }

    // From here every lookup starts at place, so a key's first occurrence at or after the matching
    // section is used.
    const int m = find_key_value_num(place, "package");
    if (m == 0) return Refuse(srcPath, "the section lists no files");
    if (m > FIRM_MAX_FILES) return Refuse(srcPath, "a section lists more than 10 files");
    char fileKeys[FIRM_MAX_FILES][FIRM_NAME_LEN];
    char fileNames[FIRM_MAX_FILES][FIRM_NAME_LEN];
    if (!find_key_value(place, "package", fileKeys, m)) return Refuse(srcPath, "the package line is malformed");
    Entry sources[FIRM_MAX_FILES];
    for (int i = 0; i < m; ++i) {
        // Each file key names the package entry holding that file's bytes; the new table stores
        // the key, not the entry name.
        if (!find_key_value(place, fileKeys[i], &fileNames[i], 1)) return Refuse(srcPath, "a file key has no name");
        // A one-model package keeps the model table under its file keys, not the files' names: it
        // is the firmware itself, no package to cut.
        if (!pkg.findEntry(fileNames[i], sources[i]))
            return Refuse(srcPath, "the section's files are not in it", FIRM_REPACK_NOT_PACKAGE);
        if (!pkg.inFile(sources[i])) return Refuse(srcPath, "a file lies outside the package");
    }

    // New header and entry table.
    const uint32_t headerLen = uint32_t(m + 3) * FIRM_ENTRY_LEN;
    std::vector<unsigned char> plain(headerLen, 0);
    // Files follow the header back to back; with 640 bytes of header and files of 1000 and 500
    // bytes, the offsets are 640 and 1640 and the total 2140.
    uint64_t offset = headerLen;
    std::vector<unsigned char> bytes;
    for (int i = 0; i < m; ++i) {
        unsigned char* e = plain.data() + FIRM_HEADER_LEN + size_t(i) * FIRM_ENTRY_LEN;
        memcpy(e + FIRM_ENTRY_OFF_NAME, fileKeys[i], FIRM_NAME_LEN);
        unsigned int chksum = 0;
        // Each file is checked against its recorded checksum before any output exists, and that
        // checksum goes into the new entry.
        if (!pkg.readEntry(sources[i], bytes, chksum)) return Refuse(srcPath, "a file does not match its checksum");
        PutU32(e + FIRM_ENTRY_OFF_OFFSET, uint32_t(offset));
        PutU32(e + FIRM_ENTRY_OFF_LENGTH, sources[i].length);
        PutU32(e + FIRM_ENTRY_OFF_CHKSUM, chksum);
        offset += sources[i].length;
    }
    // offset is summed in 64 bits so an overflow is caught here rather than truncated in the
    // 32-bit fields below.
    if (offset > 0xFFFFFFFFu) return Refuse(srcPath, "one-model package would exceed 4 GiB");

    static const char* const kAttributes[] = {"PLAT_FORM", "FLASHSIZE", "MEMSIZE", "MAJOR_TYPE", "MINOR_TYPE", "LANG_CLASS"};
    for (int a = 0; a < 6; ++a) {
        char value[1][FIRM_NAME_LEN];
        if (!find_key_value(place, kAttributes[a], value, 1)) return Refuse(srcPath, "an attribute is missing");
        // Three bytes are taken after each value's first character; a shorter value leaves zeros,
        // since the slot was zero-filled.
        memcpy(plain.data() + FIRM_OFF_ATTRIBUTES + 3 * a, value[0] + 1, 3);
    }
    char compileDate[1][FIRM_NAME_LEN];
    char version[1][FIRM_NAME_LEN];
    if (!find_key_value(place, "COMPILE_DATE", compileDate, 1) || !find_key_value(place, "VERSION", version, 1))
        return Refuse(srcPath, "the compile date or version is missing");
    PutU32(plain.data() + FIRM_OFF_MAGIC, FIRM_MAGIC);
    PutU32(plain.data() + FIRM_OFF_HEADER_LEN, headerLen);
    // At most ten types of four bytes fill offsets 24 to 63, ending exactly where the packer name
    // starts.
    for (int k = 0; k < n; ++k) PutU32(plain.data() + FIRM_OFF_DEV_TYPES + 4 * k, strHex2dec(types[k]));
    PutU32(plain.data() + FIRM_OFF_TOTAL_LEN, uint32_t(offset));
    PutU32(plain.data() + FIRM_OFF_COMPILE_DATE, strHex2dec(compileDate[0]));
    PutU32(plain.data() + FIRM_OFF_VERSION, strHex2dec(version[0]));
    // Copied without its NUL; the zero-filled header pads the field after it.
    memcpy(plain.data() + FIRM_OFF_PACKER, FIRM_PACKER_NAME, strlen(FIRM_PACKER_NAME));
    PutU32(plain.data() + FIRM_OFF_FILE_COUNT, uint32_t(m));
    unsigned int headerChksum = 0;
    // Computed last, once every field is set, over the same span Package::open checks (bytes 8 to
    // headerLen), so the new package passes that check.
    firm_chksum(plain.data() + 8, int(headerLen - 8), &headerChksum);
    PutU32(plain.data() + FIRM_OFF_CHKSUM, headerChksum);
    std::vector<unsigned char> enciphered(headerLen, 0);
    int encodedLen = 0;
    // Fails only when the key is gone, since headerLen is a multiple of 16.
    if (firm_aes_encode(plain.data(), enciphered.data(), int(headerLen), &encodedLen) != 0) return FIRM_REPACK_NO_KEY;

    // Written beside the destination and renamed over it only when complete, so a failed read or
    // write never leaves a truncated package under the destination's name.
    std::string temp = std::string(dstPath) + ".partXXXXXX";
    // mkstemp replaces the trailing XXXXXX in place, hence the writable buffer, and creates the
    // file in the destination's directory, so the final rename stays on one filesystem.
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) return Refuse(srcPath, "destination cannot be created", FIRM_REPACK_NOT_WRITTEN);
    // mkstemp creates the file readable only by its owner; the result is opened up to 0644.
    fchmod(fd, 0644);
    FilePtr out(fdopen(fd, "wb+"));
    if (!out) {
        close(fd);
        unlink(temp.c_str());
        return FIRM_REPACK_NOT_WRITTEN;
    }
    bool ok = WriteAll(out.get(), enciphered.data(), headerLen);
    for (int i = 0; ok && i < m; ++i) {
        unsigned int chksum = 0;
        // Each file is read and checked again as it is copied, so a source changed since the first
        // pass stops the write.
        ok = pkg.readEntry(sources[i], bytes, chksum) && WriteAll(out.get(), bytes.data(), bytes.size());
    }
    ok = ok && fflush(out.get()) == 0 && fsync(fileno(out.get())) == 0;
    // release hands the FILE to fclose so the FilePtr does not close it again; fclose runs even
    // when ok is already false.
    ok = (fclose(out.release()) == 0) && ok;
    // rename replaces dstPath in one step, so readers see either the old file or the complete new
    // one.
    ok = ok && rename(temp.c_str(), dstPath) == 0;
    if (!ok) {
        unlink(temp.c_str());
        printf("firmware package %s not written: %s\n", dstPath, strerror(errno));
        return FIRM_REPACK_NOT_WRITTEN;
    }
    return FIRM_REPACK_DONE;
}

bool repack(const char* srcPath, unsigned int devType, const char* dstPath) {
    return repack_ex(srcPath, devType, dstPath) == FIRM_REPACK_DONE;
}

void get_lib_version(char* buffer, int size) {
    static const char kVersion[] = "V1.0.0";
    printf("lib version %s \n", kVersion);
    // Copies the six characters without a terminating NUL, and only when the buffer holds at least
    // six.
    if (buffer != nullptr && size >= 6) memcpy(buffer, kVersion, 6);
}
