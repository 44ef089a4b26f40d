// The package codec: cipher and checksum known answers, the model-table text functions, packages
// from the test packer through extract_dev_type and repack, and malformed packages refused.
#include "FirmwareCodec.h"
#include "FirmwarePacker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace fwtest;

namespace {

// Reads two hex digits per byte. A trailing odd digit is dropped, and an empty string gives no
// bytes.
std::vector<unsigned char> Hex(const char* hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) out.push_back(static_cast<unsigned char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

class Codec : public ::testing::Test {
protected:
    // The key is set again before each test because several tests clear it or replace it.
    void SetUp() override {
        ASSERT_TRUE(firm_set_secret_key(TestKey(), FIRM_KEY_LEN));
        char tmpl[] = "/tmp/fwcodecXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // Removes the whole temporary folder, along with every file a test left behind.
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string Path(const char* name) const { return dir + "/" + name; }
    std::string Write(const char* name, const std::vector<unsigned char>& bytes) {
        WriteFile(Path(name), bytes);
        return Path(name);
    }
    // True for folders as well, since stat succeeds on them.
    static bool Exists(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0;
    }
    // Files left in the folder besides the given one (no temporary or partial file).
    int FilesInDir() const {
        // The -A flag counts dot files as well, so a hidden temporary file would also raise the
        // count. A failed pipe gives -1.
        std::string cmd = "ls -A '" + dir + "' | wc -l";
        FILE* p = popen(cmd.c_str(), "r");
        int n = -1;
        if (p) {
            if (fscanf(p, "%d", &n) != 1) n = -1;
            pclose(p);
        }
        return n;
    }
    std::string dir;
};

}  // namespace

// The 128-, 192- and 256-bit keys must use 10, 12 and 14 rounds, and each encryption must
// round-trip.
TEST(CodecCipher, Fips197KnownAnswers) {
    struct Case {
        const char* key;
        int bits;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", 128, "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", 128, "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", 192, "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 256, "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        orx_aes_context ctx;
        ASSERT_EQ(orx_aes_set_key(&ctx, Hex(c.key).data(), c.bits), 0);
        EXPECT_EQ(ctx.nr, c.bits == 128 ? 10 : c.bits == 192 ? 12 : 14);
        unsigned char out[16], back[16];
        orx_aes_encrypt(&ctx, Hex(c.plain).data(), out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + 16), Hex(c.cipher)) << c.key;
        orx_aes_decrypt(&ctx, out, back);
        EXPECT_EQ(std::vector<unsigned char>(back, back + 16), Hex(c.plain)) << c.key;
    }
    orx_aes_context ctx;
    // A 64-bit key size is refused with 1.
    EXPECT_EQ(orx_aes_set_key(&ctx, Hex(cases[0].key).data(), 64), 1);
}

// Three equal plain blocks must give equal cipher blocks, and the first one must match a single
// 256-bit block encryption under the test key.
TEST(CodecCipher, PackageKeyRunsAreEcbUnderTheSetKey) {
    ASSERT_TRUE(firm_set_secret_key(TestKey(), FIRM_KEY_LEN));
    std::vector<unsigned char> plain(48);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i % 16);  // three equal blocks
    std::vector<unsigned char> enc(48), dec(48);
    int outLen = 0;
    ASSERT_EQ(firm_aes_encode(plain.data(), enc.data(), 48, &outLen), 0);
    EXPECT_EQ(outLen, 48);
    EXPECT_TRUE(std::equal(enc.begin(), enc.begin() + 16, enc.begin() + 16)) << "ECB: equal blocks, equal cipher";
    orx_aes_context ctx;
    orx_aes_set_key(&ctx, TestKey(), 256);
    unsigned char one[16];
    orx_aes_encrypt(&ctx, plain.data(), one);
    EXPECT_TRUE(std::equal(one, one + 16, enc.begin()));
    ASSERT_EQ(aes_decode(enc.data(), dec.data(), 48), 0);
    EXPECT_EQ(dec, plain);

    // 47 bytes is not a whole number of 16-byte blocks, and null buffers are refused.
    EXPECT_EQ(firm_aes_encode(plain.data(), enc.data(), 47, &outLen), -1);
    EXPECT_EQ(firm_aes_encode(nullptr, enc.data(), 48, &outLen), -1);
    EXPECT_EQ(firm_aes_encode(plain.data(), enc.data(), 48, nullptr), -1);
    EXPECT_EQ(aes_decode(enc.data(), dec.data(), 17), -1);
    EXPECT_EQ(prase_firm(enc.data(), 48, dec.data(), nullptr, 1), 0);
    EXPECT_EQ(prase_firm(nullptr, 48, dec.data(), nullptr, 0), 0);
    // Of the prase_firm calls here, only the 20-byte length, which is not whole blocks, gives -1.
    EXPECT_EQ(prase_firm(enc.data(), 20, dec.data(), nullptr, 0), -1);

    firm_clear_secret_key();
    EXPECT_FALSE(firm_has_secret_key());
    EXPECT_EQ(aes_decode(enc.data(), dec.data(), 48), -1) << "no key set: nothing is read";
    // A 16-byte key is refused.
    EXPECT_FALSE(firm_set_secret_key(TestKey(), 16));
}

// The standard CRC-32 of "abc" is 0x352441C2, and its complement is 0xCADBBE3D.
TEST(CodecChecksum, ComplementOfStandardCrc32) {
    const unsigned char abc[] = {'a', 'b', 'c'};
    unsigned int out = 0;
    ASSERT_EQ(firm_chksum(abc, 3, &out), 0);
    EXPECT_EQ(out, 0xCADBBE3Du);
    // A zero or negative length returns the seed unchanged.
    EXPECT_EQ(mtd_crc32(0x12345678u, abc, 0), 0x12345678u);
    EXPECT_EQ(mtd_crc32(0x12345678u, abc, -5), 0x12345678u);
    EXPECT_EQ(firm_chksum(abc, 3, nullptr), -1);
    // one byte through the table by hand: crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
    unsigned int entry = (0xFFFFFFFFu ^ 'a') & 0xFF;
    // Eight reflected shifts by 0xEDB88320 build the table entry for one byte. mtd_crc32 applies
    // the given seed with no final inversion.
    for (int k = 0; k < 8; ++k) entry = (entry >> 1) ^ ((entry & 1) ? 0xEDB88320u : 0);
    const unsigned int crc = (0xFFFFFFFFu >> 8) ^ entry;
    EXPECT_EQ(mtd_crc32(0xFFFFFFFFu, abc, 1), crc);

    // Checksumming two pieces equals checksumming them joined. A second piece may be null when its
    // length is 0, but a null first piece or a null result is refused.
    unsigned int joined = 0;
    ASSERT_EQ(firm_chksum_ex(abc, 1, abc + 1, 2, &joined), 0);
    EXPECT_EQ(joined, 0xCADBBE3Du);
    ASSERT_EQ(firm_chksum_ex(abc, 3, nullptr, 0, &joined), 0);
    EXPECT_EQ(joined, 0xCADBBE3Du);
    EXPECT_EQ(firm_chksum_ex(nullptr, 3, abc, 3, &joined), -1);
    EXPECT_EQ(firm_chksum_ex(abc, 3, abc, 3, nullptr), -1);
}

// The 0x or 0X prefix is required, so "12" gives 0. Any non-hex digit gives 0 for the whole text.
// Beyond eight digits, only the low 32 bits stay, so 0x123456789 gives 0x23456789.
TEST(CodecText, HexValues) {
    struct Case {
        const char* text;
        unsigned int value;
    } cases[] = {{"0x1A2b", 0x1A2B}, {"0X00ff", 0xFF}, {"0x", 0}, {"0x1", 1}, {"12", 0}, {"0x12G", 0},
                 {"x0x12", 0}, {"0x123456789", 0x23456789}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(strHex2dec(c.text), c.value) << c.text;
    EXPECT_EQ(strHex2dec(nullptr), 0u);
}

TEST(CodecText, OccurrencesAndKeyValues) {
    const char* text = "aaaa";
    // With index 1, the search goes on after the first "aa", so the match is at offset 2, not 1.
    EXPECT_EQ(strstrEx(text, "aa", 0), text);
    EXPECT_EQ(strstrEx(text, "aa", 1), text + 2) << "occurrences do not overlap";
    EXPECT_EQ(strstrEx(text, "aa", 2), nullptr);
    EXPECT_EQ(strstrEx(text, "aa", -1), nullptr);
    EXPECT_EQ(strstrEx(nullptr, "aa", 0), nullptr);

    const char* table = "x=1;\ndev_type=0x1;0x22;\r\nnoend=5;";
    // Two values end in ";" on a line closed by "\n", and the "\r" before it is not counted. A
    // last line with no line feed counts as no values.
    EXPECT_EQ(find_key_value_num(table, "dev_type"), 2);
    EXPECT_EQ(find_key_value_num(table, "missing"), 0);
    EXPECT_EQ(find_key_value_num(table, "noend"), 0) << "no line feed";
    char slots[3][FIRM_NAME_LEN];
    // Returns 1 and fills each slot only when the line holds at least as many values as asked for.
    ASSERT_EQ(find_key_value(table, "dev_type", slots, 2), 1);
    EXPECT_STREQ(slots[0], "0x1");
    EXPECT_STREQ(slots[1], "0x22");
    EXPECT_EQ(find_key_value(table, "dev_type", slots, 3), 0) << "fewer values than asked";
    EXPECT_EQ(find_key_value(table, "dev_type", slots, 0), 0);
    EXPECT_EQ(find_key_value(table, "dev_type", nullptr, 1), 0);
    const std::string longValue = "k=" + std::string(32, 'v') + ";\n";
    // 31 characters fit in a slot and 32 are refused.
    EXPECT_EQ(find_key_value(longValue.c_str(), "k", slots, 1), 0) << "a value over 31 characters is refused";
    const std::string edge = "k=" + std::string(31, 'v') + ";\n";
    EXPECT_EQ(find_key_value(edge.c_str(), "k", slots, 1), 1);
    EXPECT_EQ(std::string(slots[0]), std::string(31, 'v'));

    char version[8] = {};
    get_lib_version(version, 6);
    EXPECT_STREQ(version, "V1.0.0");
}

// Section A lists two types and section B one, so three records appear in table order.
TEST_F(Codec, ListsEveryModelOfEverySection) {
    const std::string pkg = Write("multi.dav", BuildPackage(TwoSectionTable(), TwoSectionFiles()));
    ASSERT_EQ(extract_dev_type(pkg.c_str(), nullptr, 0), 3);
    _DEV_TYPE_ records[3];
    ASSERT_EQ(extract_dev_type(pkg.c_str(), records, 3), 3);
    EXPECT_EQ(records[0].dev_type, 0x101u);
    EXPECT_STREQ(records[0].dev_name, "LM-A1");
    EXPECT_EQ(records[1].dev_type, 0x102u);
    EXPECT_STREQ(records[1].dev_name, "LM-A2");
    EXPECT_EQ(records[2].dev_type, 0x200u);
    EXPECT_STREQ(records[2].dev_name, "LM-B");

    _DEV_TYPE_ few[2];
    // The 0x55 fill shows whether anything was written beyond the one record asked for.
    memset(few, 0x55, sizeof(few));
    _DEV_TYPE_ guard;
    memset(&guard, 0x77, sizeof(guard));
    EXPECT_EQ(extract_dev_type(pkg.c_str(), few, 1), 3) << "a small buffer still learns the full count";
    EXPECT_STREQ(few[0].dev_name, "LM-A1");
    EXPECT_EQ(few[1].dev_type, 0x55555555u) << "nothing written past the capacity";
}

// The layout is a 384-byte header plus 128 bytes per file entry. With m = 3 files the header is
// 768 bytes: file count at 128, header length at 8, total size at 12, header checksum at 4.
TEST_F(Codec, RepackCutsOneModelPackageThatRoundTrips) {
    const std::vector<PackFile> files = TwoSectionFiles();
    const std::string src = Write("multi.dav", BuildPackage(TwoSectionTable(), files));
    const std::string dst = Path("one.dav");
    ASSERT_TRUE(repack(src.c_str(), 0x102, dst.c_str())) << "the second value of a dev_type line is found";

    const std::vector<unsigned char> out = ReadFile(dst);
    const std::vector<unsigned char> head = PlainHead(out);
    const uint32_t m = 3;
    const uint32_t H = 384 + 128 * m;
    ASSERT_EQ(head.size(), H);
    EXPECT_EQ(memcmp(head.data(), "ZRQT", 4), 0);
    EXPECT_EQ(U32(&head[8]), H);
    EXPECT_EQ(U32(&head[128]), m);
    EXPECT_EQ(U32(&head[16]), 0x20261212u);
    EXPECT_EQ(U32(&head[20]), 0x00020001u);
    EXPECT_EQ(U32(&head[24]), 0x101u);
    EXPECT_EQ(U32(&head[28]), 0x102u);
    EXPECT_EQ(U32(&head[32]), 0u);
    EXPECT_EQ(memcmp(&head[64], "tamrivoske", 10), 0);
    EXPECT_EQ(memcmp(&head[256], "123" "16M" "2\0\0" "abc" "def" "enx", 18), 0);
    unsigned int c = 0;
    // The checksum covers bytes 8 up to H, which is 760 bytes for H = 768, so the checksum field
    // itself is left out.
    firm_chksum(head.data() + 8, int(H - 8), &c);
    EXPECT_EQ(U32(&head[4]), c);

    // entries carry the file keys, laid out back to back after the header
    const std::vector<unsigned char> model = ReadFile(src);  // for the stored model table
    const char* keys[] = {"boot", "app", "models"};
    // The third entry has no expected bytes, so only its placement and checksum are checked.
    const std::vector<unsigned char>* bytes[] = {&files[1].bytes, &files[2].bytes, nullptr};
    uint32_t offset = H;
    for (uint32_t i = 0; i < m; ++i) {
        const unsigned char* e = &head[384 + 128 * i];
        EXPECT_STREQ(reinterpret_cast<const char*>(e), keys[i]);
        // The files follow each other: the first starts at 768, and each next one starts where the
        // previous length ends.
        EXPECT_EQ(U32(e + 32), offset);
        const uint32_t len = U32(e + 36);
        std::vector<unsigned char> stored(out.begin() + offset, out.begin() + offset + len);
        if (bytes[i]) {
            EXPECT_EQ(stored, *bytes[i]) << keys[i];
        }
        EXPECT_EQ(U32(e + 40), Chksum(stored)) << keys[i];
        offset += len;
    }
    // The last file ends the package, and its end is also the total size stored at 12.
    EXPECT_EQ(offset, out.size());
    EXPECT_EQ(U32(&head[12]), offset);
    // Only the source and the destination are left in the folder.
    EXPECT_EQ(FilesInDir(), 2) << "no partial file is left";
}

TEST_F(Codec, OneModelPackageListsOnlyWhenAFileKeyIsTheModelTable) {
    const std::string src = Write("multi.dav", BuildPackage(TwoSectionTable(), TwoSectionFiles()));
    // section A carries "model.bin" under the key "models": no entry of that name, so not listable
    const std::string a = Path("a.dav");
    ASSERT_TRUE(repack(src.c_str(), 0x101, a.c_str()));
    EXPECT_EQ(extract_dev_type(a.c_str(), nullptr, 0), 0);

    // Here the key "model.bin" names a file entry of its own, so the cut package keeps a listable
    // model table.
    const std::string table = "[LM-C]\ndev_type=0x300;\npackage=model.bin;c.bin;\nmodel.bin=model.bin;\nc.bin=c.bin;\n"
                              "PLAT_FORM=P1;\nFLASHSIZE=F1;\nMEMSIZE=M1;\nMAJOR_TYPE=A1;\nMINOR_TYPE=B1;\n"
                              "LANG_CLASS=L1;\nCOMPILE_DATE=0x1;\nVERSION=0x2;\n";
    const std::string src2 = Write("c.dav", BuildPackage(table, {{"c.bin", Bytes("firmware C")}}));
    const std::string c = Path("c1.dav");
    ASSERT_TRUE(repack(src2.c_str(), 0x300, c.c_str()));
    _DEV_TYPE_ r[1];
    ASSERT_EQ(extract_dev_type(c.c_str(), r, 1), 1);
    EXPECT_STREQ(r[0].dev_name, "LM-C");
    const std::string again = Path("c2.dav");
    ASSERT_TRUE(repack(c.c_str(), 0x300, again.c_str()));
    // Repacking a one-model package for its own type reproduces it byte for byte.
    EXPECT_EQ(ReadFile(again), ReadFile(c)) << "repacking a one-model package gives the same bytes";
}

TEST_F(Codec, UnknownTypeOrMissingKeyFailsWithoutADestination) {
    const std::string src = Write("multi.dav", BuildPackage(TwoSectionTable(), TwoSectionFiles()));
    const std::string dst = Path("none.dav");
    EXPECT_FALSE(repack(src.c_str(), 0x999, dst.c_str()));
    EXPECT_FALSE(Exists(dst));
    std::string noVersion = TwoSectionTable();
    // erase with only a start position removes the VERSION line and everything after it.
    noVersion.erase(noVersion.find("VERSION=0x0003000A;\n"));
    const std::string src2 = Write("nover.dav", BuildPackage(noVersion, TwoSectionFiles()));
    EXPECT_FALSE(repack(src2.c_str(), 0x200, dst.c_str()));
    EXPECT_FALSE(Exists(dst));
    EXPECT_FALSE(repack(src.c_str(), 0x200, (dir + "/no/such/dir/x.dav").c_str())) << "a write that cannot start";
    EXPECT_FALSE(repack(src.c_str(), 0x200, ""));
}

// Root ignores folder permissions, so the read-only folder is tried only by other users. Mounting
// the 4 KiB tmpfs needs root, so that part runs only as root.
TEST_F(Codec, FailedWriteIsNeverReportedAsMade) {
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string src = Write("multi.dav", BuildPackage(TwoSectionTable(), TwoSectionFiles()));
    // A folder that refuses new files: the package cannot be made and nothing is claimed.
    const std::string ro = Path("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0500), 0);
    if (geteuid() != 0) {
        EXPECT_FALSE(repack(src.c_str(), 0x200, (ro + "/x.dav").c_str()));
    }
    // A file system without room: a small tmpfs fills up during the copy.
    const std::string small = Path("small");
    ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
    if (geteuid() == 0 && system(("mount -t tmpfs -o size=4k tmpfs '" + small + "' 2>/dev/null").c_str()) == 0) {
        EXPECT_FALSE(repack(src.c_str(), 0x101, (small + "/x.dav").c_str()));
        EXPECT_FALSE(Exists(small + "/x.dav")) << "no truncated package under the destination's name";
        // grep -q . fails on an empty listing, and the test turns that failure into exit status 0,
        // so 0 means the folder is empty.
        EXPECT_EQ(system(("ls -A '" + small + "' | grep -q . ; test $? -ne 0").c_str()), 0) << "no partial file";
        EXPECT_EQ(system(("umount '" + small + "'").c_str()), 0);
    }
}

namespace {

struct Malformed {
    const char* name;
    std::vector<unsigned char> package;
    int expectCount;  // extract_dev_type's answer
};

std::vector<unsigned char> Damaged(const std::string& table, PackOptions o) {
    return BuildPackage(table, TwoSectionFiles(), o);
}

// Patches the 32-bit field at the given offset in every entry whose name matches. In these tests,
// offset 32 holds the file offset, 36 the length and 40 the checksum.
void SetEntryField(std::vector<unsigned char>& plain, const char* name, int field, uint32_t value) {
    for (size_t e = FIRM_HEADER_LEN; e + FIRM_ENTRY_LEN <= plain.size(); e += FIRM_ENTRY_LEN)
        if (strcmp(reinterpret_cast<const char*>(&plain[e]), name) == 0) PutU32(&plain[e + field], value);
}

}  // namespace

TEST_F(Codec, MalformedPackagesAreRefused) {
    const std::string table = TwoSectionTable();
    std::vector<Malformed> cases;
    auto plainTweak = [](std::function<void(std::vector<unsigned char>&)> f) {
        PackOptions o;
        o.tweakPlain = std::move(f);
        return o;
    };
    cases.push_back({"wrong magic", Damaged(table, plainTweak([](auto& p) { p[0] = 'X'; })), 0});
    // A count of 5000 puts the entry table at 384 + 128 × 5000 bytes, far past the file.
    cases.push_back({"file count past any buffer",
                     Damaged(table, plainTweak([](auto& p) { PutU32(&p[128], 0xFFFFFFFFu); })), 0});
    cases.push_back({"entry table past the end of the file",
                     Damaged(table, plainTweak([](auto& p) { PutU32(&p[128], 5000); })), 0});
    cases.push_back({"model table offset past the end",
                     Damaged(table, plainTweak([](auto& p) { SetEntryField(p, "model.bin", 32, 0x7FFFFFF0u); })), 0});
    cases.push_back({"model table length past the end",
                     Damaged(table, plainTweak([](auto& p) { SetEntryField(p, "model.bin", 36, 0xFFFFFFF0u); })), 0});
    // 0xFFFFFF00 + 0x200 is 0x100000100. In 32 bits that wraps to 0x100, which points back inside
    // the file, and it must still be refused.
    cases.push_back({"model table offset plus length wraps 32 bits",
                     Damaged(table, plainTweak([](auto& p) {
                         SetEntryField(p, "model.bin", 32, 0xFFFFFF00u);
                         SetEntryField(p, "model.bin", 36, 0x200u);
                     })),
                     0});
    {
        PackOptions o;
        o.withModelTable = false;
        cases.push_back({"no model table", Damaged(table, o), 0});
    }
    {
        PackOptions o;
        o.modelTableCut = 3;
        // Cutting 3 bytes leaves the model table short of whole 16-byte blocks.
        cases.push_back({"model table not whole blocks", Damaged(table, o), 0});
    }
    {
        PackOptions o;
        o.tweakPackage = [](auto& p) { p.resize(200); };
        // 200 bytes is less than the 384-byte header.
        cases.push_back({"shorter than its header", Damaged(table, o), 0});
    }
    {
        PackOptions o;
        o.tweakPackage = [](auto& p) { p.resize(384 + 128 * 2); };
        // 384 + 256 bytes holds the header and only two of the four entries.
        cases.push_back({"cut inside the entry table", Damaged(table, o), 0});
    }
    cases.push_back({"eleven device types in a section",
                     Damaged("[LM-X]\ndev_type=0x1;0x2;0x3;0x4;0x5;0x6;0x7;0x8;0x9;0xA;0xB;\n", {}), 0});
    cases.push_back({"device type value over 31 characters",
                     Damaged("[LM-X]\ndev_type=0x" + std::string(40, '1') + ";\n", {}), 0});
    cases.push_back({"model name over 31 characters",
                     Damaged("[LM" + std::string(40, 'N') + "]\ndev_type=0x1;\n", {}), 0});
    cases.push_back({"model name without closing bracket", Damaged("[LM-X\ndev_type=0x1;\n", {}), 0});
    cases.push_back({"dev_type line without line feed", Damaged("[LM-X]\ndev_type=0x1;", {}), 0});
    {
        // The test key is restored straight away, so the other cases and the reads below decipher
        // with it.
        firm_clear_secret_key();
        firm_set_secret_key(reinterpret_cast<const unsigned char*>("another key of thirty-two bytes!"), 32);
        std::vector<unsigned char> other = BuildPackage(table, TwoSectionFiles());
        firm_set_secret_key(TestKey(), FIRM_KEY_LEN);
        cases.push_back({"made with another key", other, 0});
    }

    // Every case writes the same file name, and repack must leave no out.dav behind.
    for (const Malformed& c : cases) {
        const std::string src = Write("bad.dav", c.package);
        EXPECT_EQ(extract_dev_type(src.c_str(), nullptr, 0), c.expectCount) << c.name;
        _DEV_TYPE_ r[4];
        EXPECT_EQ(extract_dev_type(src.c_str(), r, 4), c.expectCount) << c.name;
        for (unsigned type : {0x101u, 0x102u, 0x200u, 0x1u}) {
            EXPECT_FALSE(repack(src.c_str(), type, Path("out.dav").c_str())) << c.name << " type " << type;
        }
        EXPECT_FALSE(Exists(Path("out.dav"))) << c.name;
    }
    EXPECT_EQ(extract_dev_type(Path("missing.dav").c_str(), nullptr, 0), 0);
    EXPECT_EQ(extract_dev_type(dir.c_str(), nullptr, 0), 0) << "a folder is no package";
    EXPECT_FALSE(repack(nullptr, 1, Path("out.dav").c_str()));
}

// Damage confined to one file's entry or bytes still lists three models, because listing reads
// only the model table.
TEST_F(Codec, MalformedFileEntriesRefuseTheRepackOnly) {
    const std::string table = TwoSectionTable();
    struct Case {
        const char* name;
        PackOptions options;
        unsigned type;
    };
    std::vector<Case> cases;
    auto plainTweak = [](std::function<void(std::vector<unsigned char>&)> f) {
        PackOptions o;
        o.tweakPlain = std::move(f);
        return o;
    };
    cases.push_back({"file past the end", plainTweak([](auto& p) { SetEntryField(p, "b_app.bin", 36, 0x100000u); }), 0x200});
    // 0x1400001 is 20 × 1048576 + 1 bytes, one more than the 20 MiB limit.
    cases.push_back({"file over 20 MiB", plainTweak([](auto& p) { SetEntryField(p, "b_app.bin", 36, 0x1400001u); }), 0x200});
    cases.push_back({"file checksum mismatch", plainTweak([](auto& p) { SetEntryField(p, "b_app.bin", 40, 1u); }), 0x200});
    {
        PackOptions o;
        o.tweakPackage = [](auto& p) { p.back() ^= 0xFF; };  // last byte of a_app.bin
        cases.push_back({"file bytes damaged", o, 0x101});
    }
    {
        // Renaming the file in the table leaves section B naming a file that has no entry.
        std::string noFile = table;
        noFile.replace(noFile.find("b_app.bin"), 9, "b_gone.bin");
        cases.push_back({"file the entry table lacks", PackOptions{}, 0x200});
        const std::string src = Write("nofile.dav", BuildPackage(noFile, TwoSectionFiles()));
        EXPECT_EQ(extract_dev_type(src.c_str(), nullptr, 0), 3);
        EXPECT_FALSE(repack(src.c_str(), 0x200, Path("out.dav").c_str()));
        cases.pop_back();
    }
    {
        // A section that names eleven files is refused.
        std::string many = "[LM-M]\ndev_type=0x5;\npackage=f1;f2;f3;f4;f5;f6;f7;f8;f9;f10;f11;\n";
        const std::string src = Write("many.dav", BuildPackage(many, TwoSectionFiles()));
        EXPECT_FALSE(repack(src.c_str(), 0x5, Path("out.dav").c_str())) << "eleven files in a section";
    }
    for (const Case& c : cases) {
        const std::string src = Write("bad.dav", BuildPackage(table, TwoSectionFiles(), c.options));
        EXPECT_EQ(extract_dev_type(src.c_str(), nullptr, 0), 3) << c.name << ": listing reads only the model table";
        EXPECT_FALSE(repack(src.c_str(), c.type, Path("out.dav").c_str())) << c.name;
        EXPECT_FALSE(Exists(Path("out.dav"))) << c.name;
    }
}

// The upgrade sends a file whole only when it is no multi-model package or has no section for
// the camera; so every refusal has to say which it is, and damage must never read as either.
TEST_F(Codec, RepackTellsDamageApartFromAFileToSendWhole) {
    const std::vector<unsigned char> sound = BuildPackage(TwoSectionTable(), TwoSectionFiles());
    const std::string oneModel = Path("one-a.dav");
    ASSERT_EQ(repack_ex(Write("multi.dav", sound).c_str(), 0x101, oneModel.c_str()), FIRM_REPACK_DONE);
    std::string noVersion = TwoSectionTable();
    noVersion.erase(noVersion.find("VERSION=0x0003000A;\n"));
    PackOptions flipped;
    // One flipped bit inside a_app.bin must show up as damage when cutting for 0x102.
    flipped.tweakPackage = [](auto& p) { p[p.size() - 10] ^= 0x01; };  // one byte of a_app.bin
    PackOptions cut;
    cut.tweakPackage = [](auto& p) { p.resize(p.size() - 1000); };  // into a_app.bin
    PackOptions badChksum;
    badChksum.tweakPlain = [](auto& p) { SetEntryField(p, "b_app.bin", 40, 1u); };
    PackOptions modelCut;
    modelCut.modelTableCut = 3;
    PackOptions noModels;
    noModels.withModelTable = false;
    PackOptions pastEnd;
    pastEnd.tweakPlain = [](auto& p) { PutU32(&p[128], 5000); };
    // A 5000-byte pattern that has no package magic.
    std::vector<unsigned char> raw(5000);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 31);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        unsigned type;
        int expect;
    };
    const Case cases[] = {
        {"sound package, listed type", sound, 0x102, FIRM_REPACK_DONE},
        {"sound package, type no section lists", sound, 0x999, FIRM_REPACK_NO_SECTION},
        {"firmware file without package magic", raw, 0x102, FIRM_REPACK_NOT_PACKAGE},
        {"shorter than a header", std::vector<unsigned char>(raw.begin(), raw.begin() + 200), 0x102, FIRM_REPACK_NOT_PACKAGE},
        {"no model table", BuildPackage(TwoSectionTable(), TwoSectionFiles(), noModels), 0x102, FIRM_REPACK_NOT_PACKAGE},
        {"one-model package cut before", ReadFile(oneModel), 0x101, FIRM_REPACK_NOT_PACKAGE},
        {"one byte of a file flipped", BuildPackage(TwoSectionTable(), TwoSectionFiles(), flipped), 0x102, FIRM_REPACK_DAMAGED},
        {"cut 1000 bytes short", BuildPackage(TwoSectionTable(), TwoSectionFiles(), cut), 0x102, FIRM_REPACK_DAMAGED},
        {"entry checksum wrong", BuildPackage(TwoSectionTable(), TwoSectionFiles(), badChksum), 0x200, FIRM_REPACK_DAMAGED},
        {"model table not whole blocks", BuildPackage(TwoSectionTable(), TwoSectionFiles(), modelCut), 0x102, FIRM_REPACK_DAMAGED},
        {"entry table past the end", BuildPackage(TwoSectionTable(), TwoSectionFiles(), pastEnd), 0x102, FIRM_REPACK_DAMAGED},
        {"section without its version", BuildPackage(noVersion, TwoSectionFiles()), 0x200, FIRM_REPACK_DAMAGED},
    };
    for (const Case& c : cases) {
        const std::string src = Write("case.dav", c.bytes);
        const std::string dst = Path("out.dav");
        EXPECT_EQ(repack_ex(src.c_str(), c.type, dst.c_str()), c.expect) << c.name;
        // Only FIRM_REPACK_DONE leaves a destination, and repack's true or false agrees with it.
        EXPECT_EQ(Exists(dst), c.expect == FIRM_REPACK_DONE) << c.name;
        EXPECT_EQ(repack(src.c_str(), c.type, dst.c_str()), c.expect == FIRM_REPACK_DONE) << c.name;
        unlink(dst.c_str());
    }
    const std::string src = Write("multi.dav", sound);
    EXPECT_EQ(repack_ex(Path("missing.dav").c_str(), 0x102, Path("out.dav").c_str()), FIRM_REPACK_UNREADABLE);
    EXPECT_EQ(repack_ex(dir.c_str(), 0x102, Path("out.dav").c_str()), FIRM_REPACK_UNREADABLE) << "a folder";
    // A destination that cannot be written gives FIRM_REPACK_NOT_WRITTEN, not damage.
    EXPECT_EQ(repack_ex(src.c_str(), 0x102, (dir + "/no/such/dir/x.dav").c_str()), FIRM_REPACK_NOT_WRITTEN);
    firm_clear_secret_key();
    // Without a key, the result is FIRM_REPACK_NO_KEY; the key is then set again for later tests.
    EXPECT_EQ(repack_ex(src.c_str(), 0x102, Path("out.dav").c_str()), FIRM_REPACK_NO_KEY);
    firm_set_secret_key(TestKey(), FIRM_KEY_LEN);
}

// One flipped byte anywhere in the header or entry table, as stored (a whole enciphered block
// garbled) or in plain form (each checked byte on its own): with the magic still right the
// package is damaged, listed as nothing and never a file to send whole; with the magic gone it is
// no package at all.
TEST_F(Codec, FlippedHeadByteIsDamageNeverAFileToSendWhole) {
    const std::vector<unsigned char> sound = BuildPackage(TwoSectionTable(), TwoSectionFiles());
    const std::vector<unsigned char> plain = PlainHead(sound);
    const size_t H = plain.size();
    // The package holds four files, so the head is the header plus four entries.
    ASSERT_EQ(H, size_t(FIRM_HEADER_LEN + 4 * FIRM_ENTRY_LEN));
    const std::string dst = Path("out.dav");
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored flips" : "plain flips");
        int sentWhole = 0;
        int noMagic = 0;
        std::string wrong;  // the flips that came out otherwise, one line each
        for (size_t i = 0; i < H; ++i) {
            std::vector<unsigned char> bytes = sound;
            if (stored) {
                // Flipping a stored byte garbles its whole 16-byte block once deciphered. Bytes 0
                // to 15 therefore all hit the magic's block, which gives 16 lost magics.
                bytes[i] ^= 0xFF;
            } else {
                std::vector<unsigned char> p = plain;
                p[i] ^= 0x01;
                int outLen = 0;
                // Re-enciphers the whole head after a one-bit change, and the file bytes that
                // follow stay from the sound package. Only bytes 0 to 3 then lose the magic, which
                // gives 4.
                ASSERT_EQ(firm_aes_encode(p.data(), bytes.data(), int(H), &outLen), 0);
            }
            unsigned char first[16];
            // Deciphering only the first block is enough to learn whether the magic survived.
            ASSERT_EQ(aes_decode(bytes.data(), first, 16), 0);
            const bool magic = memcmp(first, "ZRQT", 4) == 0;
            const std::string src = Write("flip.dav", bytes);
            const int result = repack_ex(src.c_str(), 0x102, dst.c_str());
            const int listed = extract_dev_type(src.c_str(), nullptr, 0);
            // Counts flips that kept the magic but would still send the file to the camera whole.
            if (magic && (result == FIRM_REPACK_NOT_PACKAGE || result == FIRM_REPACK_NO_SECTION)) ++sentWhole;
            if (!magic) ++noMagic;
            // Each failing flip is collected as a line, so a single expectation shows them all.
            if (result != (magic ? FIRM_REPACK_DAMAGED : FIRM_REPACK_NOT_PACKAGE) || listed != 0 || Exists(dst))
                wrong += "byte " + std::to_string(i) + ": repack " + std::to_string(result) + ", listed " +
                         std::to_string(listed) + "\n";
            unlink(dst.c_str());
            unlink(src.c_str());  // a new file each round: rewriting one in place waits for the disk
        }
        EXPECT_EQ(sentWhole, 0) << "flips with the magic right that would go to the camera whole, of " << H;
        EXPECT_EQ(wrong, "");
        EXPECT_EQ(noMagic, stored ? 16 : 4) << "only the magic's own block or bytes make no package";
    }
}
