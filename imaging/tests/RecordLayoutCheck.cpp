// Compiled in the 32-bit build only: the public header's layout checks then
// hold for the 32-bit word size too.
#include "LmImaging.h"

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "32- or 64-bit build");
