// Result codes the library returns (0 is success).
#pragma once
#include <cstdint>

namespace u3v {

constexpr uint32_t LM_OK = 0;
constexpr uint32_t LM_E_HANDLE = 0x80000000;
constexpr uint32_t LM_E_SUPPORT = 0x80000001;
constexpr uint32_t LM_E_BUFOVER = 0x80000002;
constexpr uint32_t LM_E_CALLORDER = 0x80000003;
constexpr uint32_t LM_E_PARAMETER = 0x80000004;
constexpr uint32_t LM_E_RESOURCE = 0x80000006;
constexpr uint32_t LM_E_NODATA = 0x80000007;
constexpr uint32_t LM_E_PRECONDITION = 0x80000008;
constexpr uint32_t LM_E_FRAMEBUF_SMALL = 0x8000000A;
constexpr uint32_t LM_E_UNKNOW = 0x800000FF;
constexpr uint32_t LM_E_GC_GENERIC = 0x80000100;
constexpr uint32_t LM_E_GC_ARGUMENT = 0x80000101;
constexpr uint32_t LM_E_GC_RANGE = 0x80000102;
constexpr uint32_t LM_E_GC_PROPERTY = 0x80000103;
constexpr uint32_t LM_E_GC_RUNTIME = 0x80000104;
constexpr uint32_t LM_E_GC_LOGICAL = 0x80000105;
constexpr uint32_t LM_E_GC_ACCESS = 0x80000106;
constexpr uint32_t LM_E_GC_TIMEOUT = 0x80000107;
constexpr uint32_t LM_E_GC_DYNAMICCAST = 0x80000108;
constexpr uint32_t LM_E_GIGE_ACCESS_DENIED = 0x80000203;
constexpr uint32_t LM_E_USB_READ = 0x80000300;
constexpr uint32_t LM_E_USB_WRITE = 0x80000301;
constexpr uint32_t LM_E_USB_DEVICE = 0x80000302;
constexpr uint32_t LM_E_UPG_CONFLICT = 0x80000402;
constexpr uint32_t LM_E_UPG_INNER_ERR = 0x80000403;

}  // namespace u3v
