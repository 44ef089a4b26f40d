// Result codes the GigE library returns, named from the SDK's one table.
#ifndef LM_GEV_RESULT_H
#define LM_GEV_RESULT_H

#include <cstdint>

#include "LmResultCodes.h"

namespace lmgev {

constexpr uint32_t kOk = LM_OK;
constexpr uint32_t kErrHandle = LM_E_HANDLE;
constexpr uint32_t kErrSupport = LM_E_SUPPORT;
constexpr uint32_t kErrBufferSmall = LM_E_BUFOVER;
constexpr uint32_t kErrCallOrder = LM_E_CALLORDER;
constexpr uint32_t kErrParameter = LM_E_PARAMETER;
constexpr uint32_t kErrResource = LM_E_RESOURCE;
constexpr uint32_t kErrNoData = LM_E_NODATA;
constexpr uint32_t kErrOther = LM_E_UNKNOW;
constexpr uint32_t kErrGenICam = LM_E_GC_GENERIC;
constexpr uint32_t kErrNotImplemented = LM_E_GIGE_NOT_IMPLEMENTED;
constexpr uint32_t kErrInvalidAddress = LM_E_GIGE_INVALID_ADDRESS;
constexpr uint32_t kErrWriteProtect = LM_E_GIGE_WRITE_PROTECT;
constexpr uint32_t kErrAccessDenied = LM_E_GIGE_ACCESS_DENIED;
constexpr uint32_t kErrBusy = LM_E_GIGE_BUSY;
constexpr uint32_t kErrPacket = LM_E_GIGE_PACKET;
constexpr uint32_t kErrNetwork = LM_E_GIGE_NETER;
constexpr uint32_t kErrUpgradeCheck = LM_E_UPG_FILE_FORMAT;
constexpr uint32_t kErrUpgradeFailed = LM_E_UPG_INNER_ERR;

// Exception code handed to the exception callback when the device is lost.
constexpr uint32_t kExceptionDeviceLost = LM_EXCEPTION_DEV_DISCONNECT;

}  // namespace lmgev

#endif
