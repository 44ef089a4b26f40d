// The handle-free save calls: one temporary image-processing handle per call.
#ifndef IMAGESAVE_H
#define IMAGESAVE_H

#include <cstdint>

#include "LmDeviceApi.h"

namespace lmcc {
uint32_t SaveImage(_LM_CC_IMAGE_SAVE_PARAM_* param, uint32_t jpegQuality);
}

#endif
