// Test-only firmware packer: builds packages in the updater's format under a test key, with
// hooks that damage them, so the codec is tested without any real package or key.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FirmwareCodec.h"

namespace fwtest {

// A key for tests only; packages made with it mean nothing outside them.
inline const unsigned char* TestKey() {
    static const unsigned char key[FIRM_KEY_LEN] = {
        0x4c, 0x75, 0x6d, 0x6f, 0x20, 0x74, 0x65, 0x73, 0x74, 0x20, 0x6b, 0x65, 0x79, 0x20, 0x30, 0x31,
        0x9a, 0x3c, 0x55, 0x0e, 0x71, 0xd2, 0x08, 0xbb, 0x16, 0xe4, 0x2f, 0x93, 0x60, 0xc8, 0x0d, 0x7a};
    return key;
}

inline uint32_t U32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint32_t Chksum(const std::vector<unsigned char>& bytes) {
    unsigned int c = 0;
    firm_chksum(bytes.data(), int(bytes.size()), &c);
    return c;
}
inline std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

struct PackFile {
    std::string name;
    std::vector<unsigned char> bytes;
};

struct PackOptions {
    // Changes the plain header and entry table before the header checksum is taken and they are
    // enciphered: a package made that way. A damaged one comes from tweakPackage.
    std::function<void(std::vector<unsigned char>& plain)> tweakPlain;
    // Changes the finished package bytes.
    std::function<void(std::vector<unsigned char>& package)> tweakPackage;
    bool withModelTable = true;
    size_t modelTableCut = 0;  // bytes cut off the stored model table (a length not whole blocks)
};

// The model table goes first as "model.bin" (enciphered, zero-padded to whole blocks), then files.
inline std::vector<unsigned char> BuildPackage(const std::string& modelTable, const std::vector<PackFile>& files,
                                               const PackOptions& options = {}) {
    std::vector<PackFile> all;
    if (options.withModelTable) {
        std::vector<unsigned char> text = Bytes(modelTable);
        text.resize((text.size() + 16) / 16 * 16, 0);
        std::vector<unsigned char> stored(text.size());
        int outLen = 0;
        firm_aes_encode(text.data(), stored.data(), int(text.size()), &outLen);
        stored.resize(stored.size() - options.modelTableCut);
        all.push_back({FIRM_MODEL_TABLE, stored});
    }
    all.insert(all.end(), files.begin(), files.end());

    const uint32_t headerLen = FIRM_HEADER_LEN + FIRM_ENTRY_LEN * uint32_t(all.size());
    std::vector<unsigned char> plain(headerLen, 0);
    memcpy(plain.data(), "ZRQT", 4);
    uint32_t offset = headerLen;
    for (size_t i = 0; i < all.size(); ++i) {
        unsigned char* e = plain.data() + FIRM_HEADER_LEN + i * FIRM_ENTRY_LEN;
        strncpy(reinterpret_cast<char*>(e), all[i].name.c_str(), FIRM_NAME_LEN - 1);
        PutU32(e + 32, offset);
        PutU32(e + 36, uint32_t(all[i].bytes.size()));
        PutU32(e + 40, Chksum(all[i].bytes));
        offset += uint32_t(all[i].bytes.size());
    }
    PutU32(plain.data() + 8, headerLen);
    PutU32(plain.data() + 12, offset);
    memcpy(plain.data() + 64, "tamrivoske", 10);
    PutU32(plain.data() + 128, uint32_t(all.size()));
    if (options.tweakPlain) options.tweakPlain(plain);
    unsigned int c = 0;
    firm_chksum(plain.data() + 8, int(headerLen - 8), &c);
    PutU32(plain.data() + 4, c);

    std::vector<unsigned char> package(plain.size());
    int outLen = 0;
    firm_aes_encode(plain.data(), package.data(), int(plain.size()), &outLen);
    for (const PackFile& f : all) package.insert(package.end(), f.bytes.begin(), f.bytes.end());
    if (options.tweakPackage) options.tweakPackage(package);
    return package;
}

inline void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deciphers the header and entry table of a package made under the test key.
inline std::vector<unsigned char> PlainHead(const std::vector<unsigned char>& package) {
    std::vector<unsigned char> header(FIRM_HEADER_LEN);
    aes_decode(package.data(), header.data(), FIRM_HEADER_LEN);
    const uint32_t len = U32(header.data() + 8);
    std::vector<unsigned char> plain(len);
    aes_decode(package.data(), plain.data(), int(len));
    return plain;
}

// A two-section table: LM-A1/LM-A2 (types 0x101, 0x102) and LM-B (0x200).
inline std::string TwoSectionTable() {
    return "[LM-A1][LM-A2]\r\n"
           "dev_type=0x101;0x102;\r\n"
           "package=boot;app;models;\r\n"
           "boot=a_boot.bin;\n"
           "app=a_app.bin;\n"
           "models=model.bin;\n"
           "PLAT_FORM=P123;\n"
           "FLASHSIZE=F16M;\n"
           "MEMSIZE=M2;\n"
           "MAJOR_TYPE=Xabc;\n"
           "MINOR_TYPE=Ydef;\n"
           "LANG_CLASS=Lenx;\n"
           "COMPILE_DATE=0x20261212;\n"
           "VERSION=0x00020001;\n"
           "[LM-B]\n"
           "dev_type=0x200;\n"
           "package=app;\n"
           "app=b_app.bin;\n"
           "PLAT_FORM=Q456;\n"
           "FLASHSIZE=G8;\n"
           "MEMSIZE=N4;\n"
           "MAJOR_TYPE=Z;\n"
           "MINOR_TYPE=W12;\n"
           "LANG_CLASS=Kcn;\n"
           "COMPILE_DATE=0x20260101;\n"
           "VERSION=0x0003000A;\n";
}

inline std::vector<PackFile> TwoSectionFiles() {
    std::vector<PackFile> files;
    std::vector<unsigned char> boot(1000), app(4099), bApp(777);
    for (size_t i = 0; i < boot.size(); ++i) boot[i] = static_cast<unsigned char>(i * 7);
    for (size_t i = 0; i < app.size(); ++i) app[i] = static_cast<unsigned char>(i * 13 + 1);
    for (size_t i = 0; i < bApp.size(); ++i) bApp[i] = static_cast<unsigned char>(255 - i);
    files.push_back({"b_app.bin", bApp});
    files.push_back({"a_boot.bin", boot});
    files.push_back({"a_app.bin", app});
    return files;
}

}  // namespace fwtest
