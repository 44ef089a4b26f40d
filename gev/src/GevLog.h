// The library's log: lines go to "GigE_00.log" while a handle made with log
// exists and are dropped otherwise. Messages carry their own "\r\n".
#ifndef LM_GEV_LOG_H
#define LM_GEV_LOG_H

#include "LmRuntime.h"

namespace lmgev {
constexpr _TRACE_LEVEL_ kLogError = LM_TRACE_ERROR;
constexpr _TRACE_LEVEL_ kLogWarning = LM_TRACE_WARNING;
constexpr _TRACE_LEVEL_ kLogInfo = LM_TRACE_INFO;
}  // namespace lmgev

#define GEV_LOG(level, ...) LmWriteLog((level), __FILE__, __LINE__, __VA_ARGS__)

#endif
