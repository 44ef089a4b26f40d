#include "DescriptionFile.h"

#include <minizip/unzip.h>

#include <cstring>

#include "U3vResult.h"

namespace u3v {
namespace {

unsigned MarkLength(const uint8_t* b, uint32_t c) {
    if (c >= 4 && ((b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) ||
                   (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)))
        return 4;
    if (c >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return 3;
    if (c >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)))
        return 2;
    return 0;
}

// The zip archive is read from memory through minizip's file-function table.
struct MemoryStream {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    uint64_t n = s->size - s->pos < size ? s->size - s->pos : size;
    std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return static_cast<uLong>(n);
}
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->pos; }
long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
                    : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->pos
                                                       : s->size;
    if (offset > s->size - base)
        return -1;
    s->pos = base + offset;
    return 0;
}
int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

class ZipArchive {
public:
    ZipArchive(const uint8_t* data, uint32_t size) : m_stream{data, size, 0} {
        zlib_filefunc64_def f{};
        f.zopen64_file = MemOpen;
        f.zread_file = MemRead;
        f.zwrite_file = MemWrite;
        f.ztell64_file = MemTell;
        f.zseek64_file = MemSeek;
        f.zclose_file = MemClose;
        f.zerror_file = MemError;
        f.opaque = &m_stream;
        m_zip = unzOpen2_64("memory", &f);
    }
    ~ZipArchive() {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    unzFile get() const { return m_zip; }

private:
    MemoryStream m_stream;
    unzFile m_zip = nullptr;
};

}  // namespace

uint32_t DeleteBOM(uint8_t* b, uint32_t c) {
    if (!b || c <= 3)
        return 0;
    const unsigned mark = MarkLength(b, c);
    if (mark == 0 || c <= 4)
        return 0;
    uint32_t p = 4;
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
    ZipArchive archive(zip, zipLength);
    if (!archive.get() || unzGoToFirstFile(archive.get()) != UNZ_OK)
        return LM_E_UNKNOW;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return LM_E_UNKNOW;
    if (info.uncompressed_size > 0xFFFFFFFFull)
        return LM_E_UNKNOW;
    const uint32_t unpacked = static_cast<uint32_t>(info.uncompressed_size);
    *length = unpacked;
    if (size < unpacked)
        return LM_E_FRAMEBUF_SMALL;
    if (unzOpenCurrentFile(archive.get()) != UNZ_OK)
        return LM_E_UNKNOW;
    uint32_t got = 0;
    while (got < unpacked) {
        int n = unzReadCurrentFile(archive.get(), out + got, unpacked - got);
        if (n <= 0)
            break;
        got += static_cast<uint32_t>(n);
    }
    const bool intact = unzCloseCurrentFile(archive.get()) == UNZ_OK;
    if (got != unpacked || !intact)
        return LM_E_UNKNOW;
    *length = unpacked - DeleteBOM(out, unpacked);
    return LM_OK;
}

}  // namespace u3v
