/* The public header must compile as C, with its layout checks. */
#include "LmU3vLink.h"

size_t LmU3vDevInfoSizeFromC(void) { return sizeof(U3V_DEV_INFO_T); }
