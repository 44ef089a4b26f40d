/*
 * Two lookup tables for the updater's error reporting. GenerateLumoErrCode maps a library result
 * code to a negative updater code, and GenerateCameraOperateError maps such a code, or one of the
 * codes -1 to -25, to a translatable sentence. Every code the first function returns has its own
 * case in the second. Both fall back to a general value for input they do not list.
 */
#include "QUpdaterErrorText.h"

#include "LmResultCodes.h"

int QUpdaterErrorText::GenerateLumoErrCode(int nResult) {
    // nResult is compared as unsigned, so a negative int matches a constant with the same bit
    // pattern.
    switch (static_cast<unsigned int>(nResult)) {
    case LM_E_HANDLE: return -50;
    case LM_E_SUPPORT: return -51;
    case LM_E_BUFOVER: return -52;
    case LM_E_CALLORDER: return -53;
    case LM_E_PARAMETER: return -54;
    case LM_E_RESOURCE: return -55;
    case LM_E_NODATA: return -57;
    case LM_E_PRECONDITION: return -58;
    case LM_E_VERSION: return -60;
    case LM_E_GC_GENERIC: return -70;
    case LM_E_GC_ARGUMENT: return -71;
    case LM_E_GC_RANGE: return -72;
    case LM_E_GC_PROPERTY: return -73;
    case LM_E_GC_RUNTIME: return -74;
    case LM_E_GC_LOGICAL: return -75;
    case LM_E_GC_ACCESS: return -76;
    case LM_E_GC_TIMEOUT: return -77;
    case LM_E_GC_DYNAMICCAST: return -78;
    case LM_E_GIGE_NOT_IMPLEMENTED: return -100;
    case LM_E_GIGE_INVALID_ADDRESS: return -101;
    case LM_E_GIGE_WRITE_PROTECT: return -102;
    case LM_E_GIGE_ACCESS_DENIED: return -103;
    case LM_E_GIGE_BUSY: return -104;
    // The GigE packet and network results map into the -5x range with the general codes rather
    // than into -10x.
    case LM_E_GIGE_PACKET: return -59;
    case LM_E_GIGE_NETER: return -56;
    case LM_E_UPG_FILE_FORMAT: return -130;
    case LM_E_UPG_FILE_MISMATCH: return -131;
    case LM_E_UPG_CONFLICT: return -132;
    case LM_E_UPG_INNER_ERR: return -133;
    case LM_E_UPG_UNKNOW: return -134;
    // Any result not listed becomes -105, the unknown connection error.
    default: return -105;
    }
}

QString QUpdaterErrorText::GenerateCameraOperateError(int nErrorCode) {
    // Codes -1 to -25 are never returned by GenerateLumoErrCode; they reach this function only
    // from other callers.
    switch (nErrorCode) {
    case -1: return tr("Operation failed.");
    case -2: return tr("Application memory failed.");
    case -3: return tr("Startup thread failed.");
    case -4: return tr("Null pointer return.");
    case -5: return tr("Failed to create the device.");
    case -6: return tr("Failed to connect the camera.");
    case -7: return tr("Failed to get the XML file.");
    case -8: return tr("Failed to get the frame data.");
    case -9: return tr("Failed to start capturing.");
    case -10: return tr("Failed to stop capturing.");
    case -11: return tr("Failed to get TL proxy.");
    case -12: return tr("Failed to generate node mapping.");
    case -13: return tr("Failed to display the image in the specified region of selected window.");
    case -14: return tr("Failed to get the color.");
    case -15: return tr("Failed to get the device information.");
    case -16: return tr("Opening XML file failed.");
    case -17: return tr("The live view is not enabled.");
    case -18: return tr("Pixel format is not supported.");
    case -19: return tr("Saving picture failed.");
    // -18 and -20 share one text, as do -51 and -100.
    case -20: return tr("Pixel format is not supported.");
    case -21: return tr("Failed to create handle of stream media library.");
    case -22: return tr("The device is unreachable. Please modify its IP address with IP configurator.");
    case -23: return tr("Please ensure that device is inserted in the USB 3.0 port of the PC.");
    case -24: return tr("No frame data.");
    case -25: return tr("HDD full.");
    case -50: return tr("Incorrect or invalid handle.");
    case -51: return tr("Not supported.");
    case -52: return tr("Buffer is full.The resolution is not supported.");
    case -53: return tr("Calling function error.");
    case -54: return tr("Incorrect parameters.");
    case -55: return tr("Failed to get the resource..");
    case -56: return tr("Network error. Please modify the camera IP address with IP configurator to ensure the camera is reachable.");
    case -57: return tr("No data.");
    case -58: return tr("Precondition error or the running environment has changed. Please ensure that the device is not in use.");
    case -59: return tr("Packet error.");
    case -60: return tr("Version error. Please ensure the driver version and SDK version match exactly.");
    case -70: return tr("GenIcam: General error. Please reinstall the driver by double clicking GenICam_VC80_Win32_i86_v2_4_0.exe under the installation directory.");
    case -71: return tr("GenIcam: Invalid parameter.");
    case -72: return tr("GenIcam: Parameter is out of range.");
    case -73: return tr("GenIcam: Attribute error.");
    case -74: return tr("GenIcam: Running environment error. Please reinstall the driver by double clicking GenICam_VC80_Win32_i86_v2_4_0.exe under the installation directory.");
    case -75: return tr("GenIcam: Logical error.");
    case -76: return tr("GenIcam: Access permission error.");
    case -77: return tr("GenIcam: Timeout.");
    case -78: return tr("GenIcam: Transforming error.");
    case -100: return tr("Not supported.");
    case -101: return tr("Invalid address.");
    case -102: return tr("The address is read only.");
    case -103: return tr("Failed to get the permission. The device is in use.");
    case -104: return tr("Failed to connect the camera. Network error.");
    // -105 is the fallback of GenerateLumoErrCode, so unknown library results end up here rather
    // than at the default.
    case -105: return tr("Failed to connect the camera.Unknown error.");
    case -130: return tr("Firmware version mismatches during upgrading.");
    case -131: return tr("Firmware language mismatches during upgrading.");
    case -132: return tr("Conflicted. The device is in upgrading.");
    case -133: return tr("Camera internal error during upgrading.");
    case -134: return tr("Unknown error during upgrading.");
    // Codes with no case, such as 0 or -26, get the same text as -1.
    default: return tr("Operation failed.");
    }
}
