// Result codes the stream receiver returns (the library's general and GigE groups).
#pragma once
#include <cstdint>

namespace lm {
namespace gvsp {

constexpr uint32_t kOk = 0;
constexpr uint32_t kErrNotSupported = 0x80000001;
constexpr uint32_t kErrState = 0x80000003;
constexpr uint32_t kErrParameter = 0x80000004;
constexpr uint32_t kErrResource = 0x80000006;
constexpr uint32_t kErrNoData = 0x80000007;
constexpr uint32_t kErrBadPacket = 0x80000205;
constexpr uint32_t kErrOther = 0x800000ff;

}  // namespace gvsp
}  // namespace lm
