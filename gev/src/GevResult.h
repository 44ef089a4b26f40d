// Result codes the GigE library returns (0 is success).
#ifndef LM_GEV_RESULT_H
#define LM_GEV_RESULT_H

#include <cstdint>

namespace lmgev {

constexpr uint32_t kOk = 0;
constexpr uint32_t kErrHandle = 0x80000000;
constexpr uint32_t kErrSupport = 0x80000001;
constexpr uint32_t kErrBufferSmall = 0x80000002;
constexpr uint32_t kErrCallOrder = 0x80000003;
constexpr uint32_t kErrParameter = 0x80000004;
constexpr uint32_t kErrResource = 0x80000006;
constexpr uint32_t kErrNoData = 0x80000007;
constexpr uint32_t kErrOther = 0x800000ff;
constexpr uint32_t kErrGenICam = 0x80000100;
constexpr uint32_t kErrNotImplemented = 0x80000200;
constexpr uint32_t kErrInvalidAddress = 0x80000201;
constexpr uint32_t kErrWriteProtect = 0x80000202;
constexpr uint32_t kErrAccessDenied = 0x80000203;
constexpr uint32_t kErrBusy = 0x80000204;
constexpr uint32_t kErrPacket = 0x80000205;
constexpr uint32_t kErrNetwork = 0x80000206;
constexpr uint32_t kErrUpgradeCheck = 0x80000400;
constexpr uint32_t kErrUpgradeFailed = 0x80000403;

// Exception code handed to the exception callback when the device is lost.
constexpr uint32_t kExceptionDeviceLost = 0x8001;

}  // namespace lmgev

#endif
