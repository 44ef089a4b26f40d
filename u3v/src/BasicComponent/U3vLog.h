// The library's log: lines go to "USB3_00.log" while a handle holds a log reference.
#pragma once
#include "LmRuntime.h"

#define LM_U3V_LOG(level, ...) \
    LmWriteLog(static_cast<_TRACE_LEVEL_>(level), __FILE__, __LINE__, __VA_ARGS__)
