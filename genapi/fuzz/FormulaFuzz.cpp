// Any text as a formula: parsing either succeeds or raises InvalidArgumentException, and a parsed
// formula evaluates in both modes without undefined behaviour.
#include "Formula.h"

#include <GenICam.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    lmgenapi::Formula f;
    try {
        f.parse(text, [](const std::string& n) { return n == "A" ? 0 : n == "B" ? 1 : n == "F" ? 2 : -1; });
    } catch (const GenICam::InvalidArgumentException&) {
        return 0;
    }
    auto read = [](int slot) {
        return slot == 0 ? lmgenapi::FValue::ofInt(-7) : slot == 1 ? lmgenapi::FValue::ofInt(INT64_MIN)
                                                                   : lmgenapi::FValue::ofFloat(2.5);
    };
    for (bool floatMode : {false, true}) {
        try {
            lmgenapi::FValue v = f.eval(read, floatMode);
            (void)v.asRoundedInt();
        } catch (const GenICam::GenericException&) {
        }
    }
    return 0;
}
