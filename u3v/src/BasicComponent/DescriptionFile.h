// Handling of the device description file: its plain text out of the zip
// archive, without a byte-order mark and the XML declaration.
#pragma once
#include <cstdint>

namespace u3v {

// When `b` starts with a byte-order mark, removes the mark, the XML
// declaration and the line break after it, and returns how many bytes were
// removed (0 otherwise). Never removes a byte of the root element.
uint32_t DeleteBOM(uint8_t* b, uint32_t count);

// Unpacks entry 0 of the zip archive `zip` into `out` (`size` bytes), then
// runs DeleteBOM over it. `*length` receives the entry's size (less what
// DeleteBOM removed). 0, or LM_E_PARAMETER, LM_E_FRAMEBUF_SMALL (with the needed
// length in *length) or LM_E_UNKNOW for an archive that cannot be read or unpacks larger than
// GenApi::kMaxUnzippedDescription.
uint32_t GetXmlDataFromZipData(const uint8_t* zip, uint32_t zipLength, uint8_t* out,
                               uint32_t size, uint32_t* length);

}  // namespace u3v
