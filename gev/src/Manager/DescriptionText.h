// The plain text of a description: the byte-order mark and XML declaration
// it is handed out without. A pure function over bytes.
#ifndef LM_GEV_DESCRIPTIONTEXT_H
#define LM_GEV_DESCRIPTIONTEXT_H

#include <cstdint>

namespace lmgev {

// Removes a byte-order mark with the XML declaration (and one line break after
// it) from the start of buffer; returns the number of bytes removed.
uint32_t DeleteBOM(uint8_t* buffer, uint32_t size);

}  // namespace lmgev

#endif
