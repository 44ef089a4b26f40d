/* The public records as a C compiler lays them out, for comparison with C++. */
#include <stddef.h>

#include "LmDeviceApi.h"

/* Gives the entry the name "record.field" by joining the string literals, with the field's offset
   as its value. */
#define LM_C_LAYOUT(record, field) {#record "." #field, offsetof(record, field)}
/* A size entry is named by the record alone, the same key form the C++ side uses. */
#define LM_C_SIZE(record) {#record, sizeof(record)}

/* name is the key looked up in the C++ map; value is a size or an offset. */
struct LmCLayoutEntry {
    const char* name;
    size_t value;
};

/* Each name here must match a key in CAndCxxAgree exactly, and the number of entries must equal
   that map's size. */
static const struct LmCLayoutEntry kEntries[] = {
    LM_C_SIZE(_LM_CC_DEVICE_INFO_),
    LM_C_LAYOUT(_LM_CC_DEVICE_INFO_, SpecialInfo),
    LM_C_SIZE(_LM_CC_DEVICE_INFO_LIST_),
    LM_C_LAYOUT(_LM_CC_DEVICE_INFO_LIST_, pDeviceInfo),
    LM_C_SIZE(_LM_FRAME_OUT_INFO_EX_),
    LM_C_LAYOUT(_LM_FRAME_OUT_INFO_EX_, enPixelType),
    LM_C_LAYOUT(_LM_FRAME_OUT_INFO_EX_, nFrameLen),
    LM_C_LAYOUT(_LM_FRAME_OUT_INFO_EX_, nChunkValue16),
    LM_C_SIZE(_LM_FRAME_OUT_INFO_),
    LM_C_SIZE(_LM_ALL_MATCH_INFO_),
    LM_C_SIZE(_LM_NETTRANS_INFO_),
    LM_C_SIZE(_LMCC_ENUMVALUE_T),
    LM_C_SIZE(_LM_IMAGE_BASIC_INFO_),
    LM_C_SIZE(_LM_PIXEL_CONVERT_PARAM_T_),
    LM_C_LAYOUT(_LM_PIXEL_CONVERT_PARAM_T_, nDstBufferSize),
    LM_C_SIZE(_LM_CC_IMAGE_SAVE_PARAM_),
    LM_C_LAYOUT(_LM_CC_IMAGE_SAVE_PARAM_, nJpgQuality),
    LM_C_SIZE(_LM_XML_NODES_LIST_),
    LM_C_SIZE(_LM_XML_INTEGER_FEATURE_),
    LM_C_SIZE(_LM_XML_ENUMERATION_FEATURE_),
    LM_C_SIZE(_LM_XML_ENUMENTRY_FEATURE_),
    LM_C_LAYOUT(_LM_XML_ENUMENTRY_FEATURE_, nValue),
};

/* The entry count comes from the array size, so adding an entry needs no other change here. */
size_t LmCLayoutCount(void) { return sizeof(kEntries) / sizeof(kEntries[0]); }
/* i must be below LmCLayoutCount(); the same holds for LmCLayoutValue. */
const char* LmCLayoutName(size_t i) { return kEntries[i].name; }
size_t LmCLayoutValue(size_t i) { return kEntries[i].value; }
