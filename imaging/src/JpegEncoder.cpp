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

// Owns the compressor and libjpeg's output buffer. libjpeg errors jump back
// into Run; nothing with a destructor lives between the jump and its target.
class Compressor {
 public:
  Compressor() {
    std::memset(&m_cinfo, 0, sizeof m_cinfo);
    m_cinfo.err = jpeg_std_error(&m_errors.base);
    m_errors.base.error_exit = onJpegError;
    m_errors.base.output_message = onJpegMessage;
  }
  ~Compressor() {
    if (m_created) jpeg_destroy_compress(&m_cinfo);
    std::free(m_buffer);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  bool Run(const uint8_t* pixels, uint32_t width, uint32_t height, int components, int quality) {
    if (setjmp(m_errors.jump)) return false;
    jpeg_create_compress(&m_cinfo);
    m_created = true;
    jpeg_mem_dest(&m_cinfo, &m_buffer, &m_size);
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

  const uint8_t* Data() const { return m_buffer; }
  unsigned long Size() const { return m_size; }

 private:
  jpeg_compress_struct m_cinfo;
  ErrorManager m_errors;
  bool m_created = false;
  unsigned char* m_buffer = nullptr;
  unsigned long m_size = 0;
};

}  // namespace

JpegResult compressJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, int components, uint32_t quality,
                        uint8_t* out, uint64_t outSize) {
  if (quality < 50 || quality > 99) return {LM_MP_E_PARAM, 0};
  Compressor compressor;
  if (!compressor.Run(pixels, width, height, components, static_cast<int>(quality))) return {LM_MP_E_PARAM, 0};
  const uint64_t length = compressor.Size();
  if (length > outSize) return {LM_MP_E_BUFSIZE, length};
  std::memcpy(out, compressor.Data(), length);
  return {LM_MP_OK, length};
}

}  // namespace lmimaging
