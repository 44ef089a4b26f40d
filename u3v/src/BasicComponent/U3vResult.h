// Result codes the library returns: the SDK's shared table.
#pragma once
#include "LmResultCodes.h"
