// Firmware package codec: a package is a 384-byte header and a table of 128-byte entries, both
// enciphered (AES-256, ECB), followed by the files' bytes; "model.bin" (enciphered too) names
// the models and the files of each. Plain functions over files and heap buffers: they return
// 0/1, a count or a code, never throw, and print their few diagnostics to standard output.
#pragma once

#include <cstddef>
#include <cstdint>

#include <nettle/aes.h>

// Package layout.
constexpr uint32_t FIRM_MAGIC = 0x5451525Au;  // "ZRQT" read as a little-endian word
constexpr int FIRM_HEADER_LEN = 384;
constexpr int FIRM_ENTRY_LEN = 128;
constexpr int FIRM_NAME_LEN = 32;
constexpr int FIRM_MAX_DEV_TYPES = 10;
constexpr int FIRM_MAX_FILES = 10;
constexpr size_t FIRM_TABLE_LIMIT = 0x100000;    // entry table: 1 MiB
constexpr size_t FIRM_FILE_LIMIT = 0x1400000;    // model table and each file: 20 MiB
constexpr size_t FIRM_KEY_LEN = 32;
constexpr const char FIRM_MODEL_TABLE[] = "model.bin";
constexpr const char FIRM_PACKER_NAME[] = "tamrivoske";

// Header fields (plain form).
enum {
    FIRM_OFF_MAGIC = 0,
    FIRM_OFF_CHKSUM = 4,
    FIRM_OFF_HEADER_LEN = 8,
    FIRM_OFF_TOTAL_LEN = 12,
    FIRM_OFF_COMPILE_DATE = 16,
    FIRM_OFF_VERSION = 20,
    FIRM_OFF_DEV_TYPES = 24,
    FIRM_OFF_PACKER = 64,
    FIRM_OFF_FILE_COUNT = 128,
    FIRM_OFF_ATTRIBUTES = 256,  // six 3-byte attributes
};
// Entry fields (plain form).
enum { FIRM_ENTRY_OFF_NAME = 0, FIRM_ENTRY_OFF_OFFSET = 32, FIRM_ENTRY_OFF_LENGTH = 36, FIRM_ENTRY_OFF_CHKSUM = 40 };

// One model of a package.
struct _DEV_TYPE_ {
    uint32_t dev_type;
    char dev_name[FIRM_NAME_LEN];
};

// The package key is a setting, not part of the program: until it is set no package can be read.
bool firm_set_secret_key(const unsigned char* key, size_t len);
void firm_clear_secret_key();
bool firm_has_secret_key();

// AES (FIPS-197) over Nettle: 128, 192 or 256-bit keys, one 16-byte block per call.
struct orx_aes_context {
    int nr;  // rounds: 10, 12 or 14
    union {
        struct aes128_ctx k128;
        struct aes192_ctx k192;
        struct aes256_ctx k256;
    } enc, dec;
};
int orx_aes_set_key(orx_aes_context* ctx, const unsigned char* key, int keybits);
void orx_aes_encrypt(orx_aes_context* ctx, const unsigned char input[16], unsigned char output[16]);
void orx_aes_decrypt(orx_aes_context* ctx, const unsigned char input[16], unsigned char output[16]);

// Whole runs of 16-byte blocks under the package key.
int firm_aes_encode(const unsigned char* src, unsigned char* dst, int len, int* outLen);
int aes_decode(const unsigned char* src, unsigned char* dst, int len);
int prase_firm(const unsigned char* src, int len, unsigned char* dst, void* reserved, int flag);

// CRC-32 (reflected 0xEDB88320) without inversion; firm_chksum is its complement of standard CRC-32.
unsigned int mtd_crc32(unsigned int crc, const unsigned char* data, int len);
int firm_chksum(const unsigned char* data, int len, unsigned int* out);
int firm_chksum_ex(const unsigned char* data, int len, const unsigned char* data2, int len2, unsigned int* out);

// Model-table text.
const char* strstrEx(const char* text, const char* pattern, int k);
unsigned int strHex2dec(const char* text);
int find_key_value_num(const char* text, const char* key);
int find_key_value(const char* text, const char* key, char (*slots)[FIRM_NAME_LEN], int n);

// Package operations.
int extract_dev_type(const char* path, _DEV_TYPE_* records, int capacity);

// What repack_ex made of a file: the one-model package written, or why not.
enum FirmRepackResult {
    FIRM_REPACK_DONE = 0,
    FIRM_REPACK_NOT_PACKAGE,  // no multi-model package: no magic, shorter than a header, no model table,
                              // or one whose section names files it does not hold (a one-model package)
    FIRM_REPACK_NO_SECTION,   // a package whose model table lists no section for the type
    FIRM_REPACK_NO_KEY,       // no package key is set, so nothing of the package can be read
    FIRM_REPACK_DAMAGED,      // a package whose tables or files do not hold together (checksum, length)
    FIRM_REPACK_UNREADABLE,   // the file cannot be opened or read
    FIRM_REPACK_NOT_WRITTEN,  // the one-model package could not be written
};
int repack_ex(const char* srcPath, unsigned int devType, const char* dstPath);
// repack_ex's FIRM_REPACK_DONE.
bool repack(const char* srcPath, unsigned int devType, const char* dstPath);
void get_lib_version(char* buffer, int size);
