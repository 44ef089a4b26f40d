/*
 * Extracts the first entry of a zip archive held in memory. minizip reads it through callbacks
 * that move a cursor over the caller's buffer. Output is collected in 64 KiB blocks and refused
 * once it would pass the caller's limit. A damaged archive or a CRC mismatch ends in an exception.
 * GenApi_3_0::UnzipFirstEntry wraps this as a noexcept call that reports any failure as false.
 */
#include "ZipReader.h"

#include <GenICam.h>

#include <minizip/unzip.h>

#include <cstring>
#include <memory>

namespace lmgenapi {

namespace {
// minizip reads through these callbacks, so the archive never touches the file system.
struct MemoryFile {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

// The opaque pointer is &file, so every later callback receives the MemoryFile as its stream.
voidpf memOpen(voidpf opaque, const char*, int) { return opaque; }

uLong memRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto f = static_cast<MemoryFile*>(stream);
    // At most the remaining bytes are copied, and at the end 0 is returned, which minizip reads as
    // end of data.
    size_t n = std::min<size_t>(size, f->size - f->pos);
    std::memcpy(buf, f->data + f->pos, n);
    f->pos += n;
    return static_cast<uLong>(n);
}

// Writes are refused by reporting zero bytes written.
uLong memWrite(voidpf, voidpf, const void*, uLong) { return 0; }
long memTell(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemoryFile*>(stream)->pos); }

long memSeek(voidpf, voidpf stream, uLong offset, int origin)
{
    auto f = static_cast<MemoryFile*>(stream);
    // SET counts from 0 and CUR from the current position; any other origin counts from the end.
    // Offset is checked first, so size - offset cannot wrap. Example: size 100, pos 90, CUR +20
    // gives base 90 > 80, which returns -1.
    size_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? f->pos : f->size;
    if (offset > f->size || base > f->size - offset)
        return -1;
    f->pos = base + offset;
    return 0;
}

int memClose(voidpf, voidpf) { return 0; }
int memError(voidpf, voidpf) { return 0; }

// Closes the archive when the unique_ptr leaves scope, including when one of the throws below
// unwinds it.
struct UnzCloser {
    void operator()(void* z) const { unzClose(z); }
};
} // namespace

std::vector<char> unzipFirstEntry(const void* data, size_t size, size_t limit)
{
    MemoryFile file{static_cast<const unsigned char*>(data), size, 0};
    zlib_filefunc_def funcs{};
    funcs.zopen_file = memOpen;
    funcs.zread_file = memRead;
    funcs.zwrite_file = memWrite;
    funcs.ztell_file = memTell;
    funcs.zseek_file = memSeek;
    funcs.zclose_file = memClose;
    funcs.zerror_file = memError;
    funcs.opaque = &file;
    if (!data || size == 0)
        GENICAM_THROW(RuntimeException, "The zipped description is empty");
    std::unique_ptr<void, UnzCloser> zip(unzOpen2("memory", &funcs));
    if (!zip)
        GENICAM_THROW(RuntimeException, "The zipped description is not a zip archive");
    if (unzGoToFirstFile(zip.get()) != UNZ_OK || unzOpenCurrentFile(zip.get()) != UNZ_OK)
        GENICAM_THROW(RuntimeException, "The zipped description has no readable entry");
    std::vector<char> out;
    char buf[65536];
    for (;;) {
        int n = unzReadCurrentFile(zip.get(), buf, sizeof buf);
        if (n < 0) {
            unzCloseCurrentFile(zip.get());
            GENICAM_THROW(RuntimeException, "The zipped description is damaged");
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<size_t>(n) > limit) {
            unzCloseCurrentFile(zip.get());
            GENICAM_THROW(RuntimeException, "The zipped description is too large");
        }
        out.insert(out.end(), buf, buf + n);
    }
    // The CRC is only known after the whole entry has been read, so it is checked at close.
    if (unzCloseCurrentFile(zip.get()) == UNZ_CRCERROR)
        GENICAM_THROW(RuntimeException, "The zipped description fails its checksum");
    return out;
}

} // namespace lmgenapi

// out is cleared first and assigned only on success, so a failure always leaves it empty.
bool GenApi_3_0::UnzipFirstEntry(const void* data, size_t size, std::vector<char>& out, size_t limit) noexcept
{
    out.clear();
    try {
        out = lmgenapi::unzipFirstEntry(data, size, limit);
        return true;
    } catch (...) { // the reader's own errors and running out of memory alike
        return false;
    }
}
