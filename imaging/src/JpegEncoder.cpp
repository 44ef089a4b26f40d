#include "JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

#include "LmImaging.h"

namespace lmimaging {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer is ours
  std::jmp_buf jump;
};

extern "C" void onJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
extern "C" void onJpegMessage(j_common_ptr) {}  // warnings stay quiet

// The stream goes straight into the caller's buffer; once that is full the rest only runs
// through a small block to be counted, so a stream that does not fit still has its length.
struct CallerDestination {
  jpeg_destination_mgr base;  // first, so libjpeg's pointer is ours
  uint8_t* out;
  uint64_t outSize;
  uint64_t spilled;  // bytes past the caller's buffer
  bool overflowing;
  JOCTET block[16384];
};

uint64_t bufferChunk(uint64_t size) { return size > 0x40000000u ? 0x40000000u : size; }

extern "C" void destinationInit(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<CallerDestination*>(cinfo->dest);
  d->base.next_output_byte = d->out;
  d->base.free_in_buffer = static_cast<size_t>(bufferChunk(d->outSize));
  d->spilled = 0;
  d->overflowing = false;
}
// Called with the whole current area full.
extern "C" boolean destinationFull(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<CallerDestination*>(cinfo->dest);
  if (!d->overflowing) {
    const uint64_t written = static_cast<uint64_t>(d->base.next_output_byte - d->out);
    if (written < d->outSize) {  // a caller buffer above the chunk size: next chunk
      d->base.next_output_byte = d->out + written;
      d->base.free_in_buffer = static_cast<size_t>(bufferChunk(d->outSize - written));
      return TRUE;
    }
    d->overflowing = true;
  } else {
    d->spilled += sizeof d->block;
  }
  d->base.next_output_byte = d->block;
  d->base.free_in_buffer = sizeof d->block;
  return TRUE;
}
extern "C" void destinationTerm(j_compress_ptr) {}

// Owns the compressor. libjpeg errors jump back into Run; nothing with a destructor lives
// between the jump and its target.
class Compressor {
 public:
  Compressor(uint8_t* out, uint64_t outSize) {
    std::memset(&m_cinfo, 0, sizeof m_cinfo);
    m_cinfo.err = jpeg_std_error(&m_errors.base);
    m_errors.base.error_exit = onJpegError;
    m_errors.base.output_message = onJpegMessage;
    m_dest.base.init_destination = destinationInit;
    m_dest.base.empty_output_buffer = destinationFull;
    m_dest.base.term_destination = destinationTerm;
    m_dest.out = out;
    m_dest.outSize = outSize;
  }
  ~Compressor() {
    if (m_created) jpeg_destroy_compress(&m_cinfo);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  bool Run(const uint8_t* pixels, uint32_t width, uint32_t height, int components, int quality) {
    if (setjmp(m_errors.jump)) return false;
    jpeg_create_compress(&m_cinfo);
    m_created = true;
    m_cinfo.dest = &m_dest.base;
    m_cinfo.image_width = width;
    m_cinfo.image_height = height;
    m_cinfo.input_components = components;
    m_cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&m_cinfo);
    jpeg_set_quality(&m_cinfo, quality, TRUE);
    jpeg_start_compress(&m_cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * components;
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    while (m_cinfo.next_scanline < m_cinfo.image_height) {
      const JDIMENSION first = m_cinfo.next_scanline;
      int count = 0;
      for (; count < kBatch && first + count < height; ++count)
        rows[count] = const_cast<JSAMPROW>(pixels + (first + count) * rowBytes);
      jpeg_write_scanlines(&m_cinfo, rows, count);
    }
    jpeg_finish_compress(&m_cinfo);
    return true;
  }

  // The stream's whole length, also when it did not fit.
  uint64_t Length() const {
    if (!m_dest.overflowing) return static_cast<uint64_t>(m_dest.base.next_output_byte - m_dest.out);
    return m_dest.outSize + m_dest.spilled + (sizeof m_dest.block - m_dest.base.free_in_buffer);
  }

 private:
  jpeg_compress_struct m_cinfo;
  ErrorManager m_errors;
  CallerDestination m_dest{};
  bool m_created = false;
};

}  // namespace

JpegResult compressJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, int components, uint32_t quality,
                        uint8_t* out, uint64_t outSize) {
  if (quality < 50 || quality > 99) return {LM_MP_E_PARAM, 0};
  Compressor compressor(out, outSize);
  if (!compressor.Run(pixels, width, height, components, static_cast<int>(quality))) return {LM_MP_E_PARAM, 0};
  const uint64_t length = compressor.Length();
  if (length > outSize) return {LM_MP_E_BUFSIZE, length};
  return {LM_MP_OK, length};
}

}  // namespace lmimaging
