/*
 * Encodes a greyscale JPEG whose content depends on the block id, returning its compressed bytes;
 * zero width or height gives an empty result.
 */
#include "Jpeg.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace lm::gigesim {

std::vector<uint8_t> encodeTestJpeg(uint32_t width, uint32_t height, uint64_t blockId) {
  if (!width || !height) return {};
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(width);
  while (cinfo.next_scanline < height) {
    uint32_t y = cinfo.next_scanline;
    // Each pixel is x + y + blockId cut to 8 bits: x 3, y 2, block 300 give 49.
    for (uint32_t x = 0; x < width; ++x) row[x] = uint8_t(x + y + blockId);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // libjpeg allocated the destination buffer; its bytes are copied out before it is freed.
  std::vector<uint8_t> out(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

}  // namespace lm::gigesim
