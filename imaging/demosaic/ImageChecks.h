// Validation of image descriptors and memory tables for the demosaic library.
#ifndef LM_IMAGE_CHECKS_H
#define LM_IMAGE_CHECKS_H

#include "LmImaging.h"

namespace lmbcfa {

int ZPA_CheckImage(const LMBCFA_IMAGE* image);
int ZPA_CheckMemTab(const LMBCFA_MEM_TAB* table, int count, uint32_t alignment);

}  // namespace lmbcfa

#endif
