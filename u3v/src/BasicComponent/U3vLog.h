// The library's log sink. Lines go to "USB3_00.log" through the runtime's
// asynchronous log once the handle holds a log reference.
#pragma once

namespace u3v {

void U3vLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace u3v

#define LM_U3V_LOG(level, ...) ::u3v::U3vLog(level, __VA_ARGS__)
