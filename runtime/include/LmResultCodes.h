/* Result codes shared by every SDK library: 0 is success, failures have the top bit set.
 * Each number is spelt here and nowhere else. Plain C so every public header can include it. */
#ifndef LM_RESULT_CODES_H
#define LM_RESULT_CODES_H

#define LM_OK                    0x00000000u

/* general */
#define LM_E_HANDLE              0x80000000u /* handle the library does not hold */
#define LM_E_SUPPORT             0x80000001u /* not supported */
#define LM_E_BUFOVER             0x80000002u /* buffer too small or full */
#define LM_E_CALLORDER           0x80000003u /* wrong call order, not initialised, wrong state */
#define LM_E_PARAMETER           0x80000004u /* bad parameter */
#define LM_E_RESOURCE            0x80000006u /* allocation or other resource failure */
#define LM_E_NODATA              0x80000007u /* no data within the time-out */
#define LM_E_PRECONDITION        0x80000008u
#define LM_E_VERSION             0x80000009u
#define LM_E_FRAMEBUF_SMALL      0x8000000au /* frame buffer too small */
#define LM_E_FRAME_INCOMPLETE    0x8000000bu /* incomplete frame dropped */
#define LM_E_UNKNOW              0x800000ffu

/* GenICam: one code per exception type */
#define LM_E_GC_GENERIC          0x80000100u
#define LM_E_GC_ARGUMENT         0x80000101u
#define LM_E_GC_RANGE            0x80000102u
#define LM_E_GC_PROPERTY         0x80000103u
#define LM_E_GC_RUNTIME          0x80000104u
#define LM_E_GC_LOGICAL          0x80000105u
#define LM_E_GC_ACCESS           0x80000106u
#define LM_E_GC_TIMEOUT          0x80000107u
#define LM_E_GC_DYNAMICCAST      0x80000108u

/* The log's own file-handling failures reuse two GenICam numbers. */
#define LM_E_LOG_INPUT           LM_E_GC_ARGUMENT
#define LM_E_LOG_NAME_LENGTH     LM_E_GC_RANGE

/* GigE Vision */
#define LM_E_GIGE_NOT_IMPLEMENTED 0x80000200u
#define LM_E_GIGE_INVALID_ADDRESS 0x80000201u
#define LM_E_GIGE_WRITE_PROTECT   0x80000202u
#define LM_E_GIGE_ACCESS_DENIED   0x80000203u
#define LM_E_GIGE_BUSY            0x80000204u /* busy or no acknowledge */
#define LM_E_GIGE_PACKET          0x80000205u /* bad packet */
#define LM_E_GIGE_NETER           0x80000206u /* network error or time-out */
#define LM_E_GIGE_IP_CONFLICT     0x80000221u

/* USB */
#define LM_E_USB_READ            0x80000300u
#define LM_E_USB_WRITE           0x80000301u
#define LM_E_USB_DEVICE          0x80000302u

/* firmware upgrade */
#define LM_E_UPG_FILE_FORMAT     0x80000400u
#define LM_E_UPG_FILE_MISMATCH   0x80000401u
#define LM_E_UPG_CONFLICT        0x80000402u
#define LM_E_UPG_INNER_ERR       0x80000403u
#define LM_E_UPG_UNKNOW          0x800004ffu

/* codes handed to the exception callback */
#define LM_EXCEPTION_DEV_DISCONNECT 0x00008001u
#define LM_EXCEPTION_STREAM_PARSE   0x00008003u

#endif
