// The few points where the three libraries' runtime copies differ, fixed per library by
// lm_add_runtime() through compile definitions. Nothing else may test the variant macros.
#ifndef LM_RUNTIME_VARIANT_H
#define LM_RUNTIME_VARIANT_H

#include <cstdint>

#if !defined(LM_RT_LOG_STEM) || !defined(LM_RT_RING_CAP) || !defined(LM_RT_RING_GEV_RULES) || \
    !defined(LM_RT_REGISTRY_SIGNALS) || !defined(LM_RT_REGISTRY_VIRTUAL_DTOR)
#error "runtime sources must be added with lm_add_runtime()"
#endif

namespace LmVariant {
// "<stem>_00.log" is written, "<stem>_01.log" keeps the previous file.
constexpr const char* kLogCurrentName = LM_RT_LOG_STEM "_00.log";
constexpr const char* kLogPreviousName = LM_RT_LOG_STEM "_01.log";
// Largest main or side buffer a ring node may get.
constexpr uint32_t kRingBufferCap = LM_RT_RING_CAP;
}  // namespace LmVariant

#endif
