// The one unzip the node-map engine and both transports use for zipped descriptions.
#include <GenApi/DescriptionZip.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    std::string data;
    bool deflate = true;
};

// Appends v as two bytes, low byte first, because every multi-byte zip field is little-endian; for
// example, 0x0201 becomes the bytes 01 02.
void put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

// Writes the low 16-bit half first and then the high half, which gives four little-endian bytes.
void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Compresses into a raw deflate stream with no zlib header or trailer, which is the form a zip
// entry of method 8 holds.
std::string rawDeflate(const std::string& in)
{
    z_stream z{};
    // A negative window size (-MAX_WBITS) selects zlib's raw format.
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound sizes the output so that the single Z_FINISH call completes; the resize to
    // total_out below then trims the unused tail.
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A zip archive as any archiver writes it: local headers, central directory, end record.
std::string makeZip(const std::vector<Entry>& entries)
{
    std::string zip, central;
    for (const Entry& e : entries) {
        const std::string body = e.deflate ? rawDeflate(e.data) : e.data;
        // The CRC covers the uncompressed text. The stored case whose text is altered below is
        // refused only because of this checksum.
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        // The offset of this entry's local header, which its central directory entry records.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        // Holds the 26 bytes that the local header and the central entry share unchanged, from
        // version-needed to the extra-field length, so a local header is the 4-byte signature plus
        // these 26 bytes, followed by the name.
        std::string common;
        put16(common, 20);                 // version needed
        put16(common, 0);                  // flags
        put16(common, e.deflate ? 8 : 0);  // method
        put32(common, 0);                  // time and date
        put32(common, crc);
        // The compressed size comes first and the uncompressed size follows. For a stored entry
        // the two are equal.
        put32(common, static_cast<uint32_t>(body.size()));
        put32(common, static_cast<uint32_t>(e.data.size()));
        put16(common, static_cast<unsigned>(e.name.size()));
        put16(common, 0);                  // extra field
        put32(zip, 0x04034b50);
        zip += common + e.name + body;
        // The central entry inserts "made by" before the shared fields and adds the comment
        // length, disk, attributes and local header offset after them.
        put32(central, 0x02014b50);
        put16(central, 20);                // made by
        central += common;
        put16(central, 0);                 // comment
        put16(central, 0);                 // disk
        put16(central, 0);                 // internal attributes
        put32(central, 0);                 // external attributes
        put32(central, offset);
        central += e.name;
    }
    // The central directory starts directly after the last local entry's data.
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip += central;
    // The end record is fixed at 22 bytes: signature, two 16-bit disk numbers (written as one zero
    // put32), entry counts for this disk and in total, directory size, directory offset and
    // comment length. The "end record missing" case cuts off exactly these 22 bytes.
    put32(zip, 0x06054b50);
    put32(zip, 0);
    put16(zip, static_cast<unsigned>(entries.size()));
    put16(zip, static_cast<unsigned>(entries.size()));
    put32(zip, static_cast<uint32_t>(central.size()));
    put32(zip, centralOffset);
    put16(zip, 0);
    return zip;
}

// The 300 repeated characters make the text compressible, and long enough that byte 100 falls
// inside the text.
const std::string kText = "<?xml version=\"1.0\"?>\n<RegisterDescription>" + std::string(300, 'x') +
                          "</RegisterDescription>\n";

TEST(DescriptionZip, FirstEntryIsUnzippedOrTheArchiveRefused)
{
    const std::string deflated = makeZip({{"camera.xml", kText}});
    const std::string stored = makeZip({{"camera.xml", kText, false}});
    std::string badCrc = stored;
    // A 30-byte local header plus the 10-byte name "camera.xml" puts offset 140 at byte 100 of the
    // stored text, which is an 'x'. Flipping bit 0x20 turns it into 'X', while every size and
    // offset stays valid.
    badCrc[30 + 10 + 100] ^= 0x20; // a byte of the stored text
    // Each failing case expects an empty output, so a refused archive also leaves the caller's
    // vector emptied.
    struct Case {
        const char* what;
        std::string zip;
        size_t limit;
        bool ok;
        std::string text;
    } cases[] = {
        {"deflated entry", deflated, GenApi::kMaxUnzippedDescription, true, kText},
        {"stored entry", stored, GenApi::kMaxUnzippedDescription, true, kText},
        {"first entry before a __MACOSX entry",
         makeZip({{"camera.xml", kText}, {"__MACOSX/._camera.xml", std::string(64, '\x07')}}),
         GenApi::kMaxUnzippedDescription, true, kText},
        {"empty first entry", makeZip({{"camera.xml", ""}}), GenApi::kMaxUnzippedDescription, true, ""},
        {"entry exactly at the limit", deflated, kText.size(), true, kText},
        {"entry over the limit", deflated, kText.size() - 1, false, ""},
        {"truncated archive", deflated.substr(0, deflated.size() / 2), GenApi::kMaxUnzippedDescription, false, ""},
        {"end record missing", deflated.substr(0, deflated.size() - 22), GenApi::kMaxUnzippedDescription, false, ""},
        {"stored text fails its checksum", badCrc, GenApi::kMaxUnzippedDescription, false, ""},
        {"not a zip", "not a zip at all, just some text", GenApi::kMaxUnzippedDescription, false, ""},
        {"empty input", "", GenApi::kMaxUnzippedDescription, false, ""},
    };
    for (const Case& c : cases) {
        // Five 'z' bytes are placed here first, so a result appended to the old contents, or left
        // over after a failure, would show in the comparison.
        std::vector<char> out(5, 'z'); // whatever the caller had is replaced
        // The cases at kText.size() and kText.size() - 1 show the limit is inclusive: an entry
        // exactly as large as the limit is accepted.
        EXPECT_EQ(GenApi::UnzipFirstEntry(c.zip.data(), c.zip.size(), out, c.limit), c.ok) << c.what;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.text) << c.what;
    }
    std::vector<char> out;
    // A null pointer is refused whether the stated size is zero or not.
    EXPECT_FALSE(GenApi::UnzipFirstEntry(nullptr, 0, out));
    EXPECT_FALSE(GenApi::UnzipFirstEntry(nullptr, deflated.size(), out));
}

} // namespace
