/*
 * Builds the handle's node map from a camera description and connects it to the caller's port,
 * then reads and writes features of it by name. Each typed accessor looks its node up through
 * NodeAs and runs inside RunNodeOp, which turns whatever the library or the lookup throws into a
 * result code and a log line. The named accessors chain typed calls, stop at the first failing
 * step, and some switch a mode or selector off and back on around a read. The only shared state is
 * m_pNodeMap: it must be loaded before any access, and one map takes one load until ReleaseNodeMap
 * drops it.
 */
#include "CLmXmlParse.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "LmRuntime.h"

using GenICam::GenericException;

namespace {

// Which codes and log texts a typed operation reports for what it catches.
enum class CodeMap {
    // The per-type code comes from GenICamCode; a specific GenICam type still gets its own code.
    Typed,   // one code per GenICam exception type
    Generic  // every GenICam exception is LM_E_GC_GENERIC (the integer read)
};

// Tried in this order and the first interface that matches wins; a GenericException of none of
// these types falls through to the generic code.
uint32_t GenICamCode(const GenericException& e) {
    if (dynamic_cast<const GenICam::InvalidArgumentException*>(&e)) return LM_E_GC_ARGUMENT;
    if (dynamic_cast<const GenICam::OutOfRangeException*>(&e)) return LM_E_GC_RANGE;
    if (dynamic_cast<const GenICam::PropertyException*>(&e)) return LM_E_GC_PROPERTY;
    if (dynamic_cast<const GenICam::RuntimeException*>(&e)) return LM_E_GC_RUNTIME;
    if (dynamic_cast<const GenICam::LogicalErrorException*>(&e)) return LM_E_GC_LOGICAL;
    if (dynamic_cast<const GenICam::AccessException*>(&e)) return LM_E_GC_ACCESS;
    if (dynamic_cast<const GenICam::TimeoutException*>(&e)) return LM_E_GC_TIMEOUT;
    if (dynamic_cast<const GenICam::DynamicCastException*>(&e)) return LM_E_GC_DYNAMICCAST;
    return LM_E_GC_GENERIC;
}

// Runs one node-map operation and turns what it throws into a result code. tailVerb is the
// verb of the log lines for "other" failures: "Set" for the integer read and the integer,
// float and enumeration writes, "Get" for the rest.
template <class Op>
uint32_t RunNodeOp(const char* name, CodeMap map, const char* tailVerb, Op&& op) {
    // The op's return value is ignored: success is simply reaching the end of the lambda without a
    // throw.
    try {
        op();
        return LM_OK;
    } catch (const GenericException& e) {
        // Worked example for a Typed op with tailVerb "Get": a TimeoutException gives
        // LM_E_GC_TIMEOUT logged as "SetNodeValue", while a plain GenericException gives the
        // generic code logged as "GetNodeValue". Under the Generic map the verb is always "Set".
        uint32_t code = map == CodeMap::Generic ? LM_E_GC_GENERIC : GenICamCode(e);
        const char* verb = (map == CodeMap::Typed && code == LM_E_GC_GENERIC) ? tailVerb : "Set";
        LM_LOG(LM_TRACE_ERROR, "%sNodeValue [%s], [%s]\r\n", verb, name, e.GetDescription());
        return code;
    } catch (int code) {
        LM_LOG(LM_TRACE_ERROR, "%sNodeValue [%s], nSdkErrCode[%x]\r\n", tailVerb, name, static_cast<unsigned>(code));
        return static_cast<uint32_t>(code);
    } catch (unsigned int code) {
        LM_LOG(LM_TRACE_ERROR, "%sNodeValue [%s], nSdkErrCode[%x]\r\n", tailVerb, name, code);
        return code;
    } catch (...) {
        LM_LOG(LM_TRACE_ERROR, "%sNodeValue [%s], Unknow Exception\r\n", tailVerb, name);
        return LM_E_GC_GENERIC;
    }
}

// The named node as interface T; a missing node or one of another type is thrown as the
// generic code, like a failing register access.
template <class T>
T* NodeAs(GenApi::CNodeMapRef* map, const char* name) {
    // A null map throws a GenICam AccessException, which the Typed map reports as LM_E_GC_ACCESS.
    // A missing or wrongly typed node instead throws the integer generic code.
    if (!map) GENICAM_THROW(AccessException, "Feature not present (reference not valid)");
    GenApi::INode* node = map->_GetNode(name);
    T* typed = node ? dynamic_cast<T*>(node) : nullptr;
    if (!typed) throw static_cast<int>(LM_E_GC_GENERIC);
    return typed;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

CLmXmlParse::CLmXmlParse() : m_pUpdateCallBack(nullptr), m_pUpdateUser(nullptr), m_pNodeMap(nullptr) {}

// The node map belongs to this object, whether or not a load into it ever succeeded.
CLmXmlParse::~CLmXmlParse() { delete m_pNodeMap; }

// True only once a load has initialised the map; a map object left behind by a failed load reads
// as absent.
bool CLmXmlParse::HasNodeMap() const { return m_pNodeMap && m_pNodeMap->_Ptr; }

void CLmXmlParse::ReleaseNodeMap() {
    delete m_pNodeMap;
    m_pNodeMap = nullptr;
}

uint32_t CLmXmlParse::XML_LoadFromData(GenApi::IPort* port, const unsigned char* data, uint32_t length) {
    return Load(port, data, length, false);
}

uint32_t CLmXmlParse::XML_LoadFromZip(GenApi::IPort* port, const unsigned char* data, uint32_t length) {
    return Load(port, data, length, true);
}

// Null data, a null port or a zero length is refused before anything is allocated.
uint32_t CLmXmlParse::Load(GenApi::IPort* port, const unsigned char* data, uint32_t length, bool zipped) {
    if (!data || !port || length == 0) return LM_E_PARAMETER;
    try {
        // The map object is created on first use and kept afterwards. If the factory then fails,
        // _Ptr stays null, so a later load can still try again.
        if (!m_pNodeMap) m_pNodeMap = new GenApi::CNodeMapRef("Device");
        // A second load into an initialised map fails with the generic code; ReleaseNodeMap must
        // come first.
        if (m_pNodeMap->_Ptr) GENICAM_THROW(RuntimeException, "Node map already created");
        std::vector<unsigned char> text;
        const void* bytes = data;
        if (!zipped) {
            // The text ends at its first zero byte; the rest of the length is zero padding.
            text.assign(length, 0);
            // Example: with a length of 100 and the first zero at offset 90, bytes 0 to 89 are
            // copied and 90 to 99 stay zero. The factory still receives the full length.
            const void* end = std::memchr(data, 0, length);
            size_t used = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - data) : length;
            std::memcpy(text.data(), data, used);
            bytes = text.data();
        }
        GenApi::CNodeMapFactory factory(zipped ? GenApi::ContentType_ZippedXml : GenApi::ContentType_Xml, bytes,
                                        length, GenApi::CacheUsage_Automatic, false);
        m_pNodeMap->_Initialize(factory.CreateNodeMap("Device"));
        m_pNodeMap->_Connect(port, "Device");  // a refused connect shows at the first access
        return LM_OK;
    } catch (const GenericException& e) {
        LM_LOG(LM_TRACE_ERROR, "e.what()[%s]\r\n", e.what());
        return LM_E_GC_GENERIC;
    } catch (int code) {
        LM_LOG(LM_TRACE_ERROR, "nSdkErrCode[%d]\r\n", code);
        return static_cast<uint32_t>(code);
    } catch (...) {
        LM_LOG(LM_TRACE_ERROR, "Unknow Exception\r\n");
        // Anything neither GenICam nor an integer code counts as a parameter error here, not the
        // generic code.
        return LM_E_PARAMETER;
    }
}

// Uses the Generic map, so every GenICam failure here reads as LM_E_GC_GENERIC.
uint32_t CLmXmlParse::GetIntValue(const char* name, _LMCC_INTVALUE_T* value) {
    if (!value || !name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Generic, "Set", [&] {
        GenApi::IInteger* node = NodeAs<GenApi::IInteger>(m_pNodeMap, name);
        int64_t current = node->GetValue(false, false);
        int64_t max = node->GetMax(), min = node->GetMin(), inc = node->GetInc();
        // The 64-bit values are cut to 32 bits, so a minimum of -1 arrives as 0xFFFFFFFF.
        value->nCurValue = static_cast<uint32_t>(current);
        value->nMax = static_cast<uint32_t>(max);
        value->nMin = static_cast<uint32_t>(min);
        value->nInc = static_cast<uint32_t>(inc);
    });
}

uint32_t CLmXmlParse::SetIntValue(const char* name, uint32_t value) {
    if (!name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Set", [&] {
        // The value is zero-extended through uint64_t, so 0xFFFFFFFF is written as 4294967295,
        // never as -1. The true argument asks the library to verify the write.
        NodeAs<GenApi::IInteger>(m_pNodeMap, name)->SetValue(static_cast<int64_t>(static_cast<uint64_t>(value)), true);
    });
}

uint32_t CLmXmlParse::GetFloatValue(const char* name, _LMCC_FLOATVALUE_T* value) {
    if (!value || !name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Get", [&] {
        GenApi::IFloat* node = NodeAs<GenApi::IFloat>(m_pNodeMap, name);
        double current = node->GetValue(false, false);
        double max = node->GetMax(), min = node->GetMin();
        // The doubles are narrowed to float, so precision beyond float is lost.
        value->fCurValue = static_cast<float>(current);
        value->fMax = static_cast<float>(max);
        value->fMin = static_cast<float>(min);
    });
}

uint32_t CLmXmlParse::SetFloatValue(const char* name, float value) {
    if (!name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Set",
                     [&] { NodeAs<GenApi::IFloat>(m_pNodeMap, name)->SetValue(static_cast<double>(value), true); });
}

uint32_t CLmXmlParse::GetEnumValue(const char* name, _LMCC_ENUMVALUE_T* value) {
    if (!value || !name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Get", [&] {
        GenApi::IEnumeration* node = NodeAs<GenApi::IEnumeration>(m_pNodeMap, name);
        int64_t current = node->GetIntValue(false, false);
        GenApi::StringList_t symbolics;
        node->GetSymbolics(symbolics);
        // The record holds 64 values; a description that offers more keeps the first 64.
        uint32_t values[LM_CC_MAX_ENUM_VALUES];
        uint32_t count = 0;
        // Symbolics without an entry are skipped and do not count. Slots of nSupportValue past
        // count are left as the caller had them.
        for (const auto& symbolic : symbolics) {
            if (count == LM_CC_MAX_ENUM_VALUES) break;
            GenApi::IEnumEntry* entry = node->GetEntryByName(symbolic);
            if (!entry) continue;
            values[count++] = static_cast<uint32_t>(entry->GetValue());
        }
        value->nCurValue = static_cast<uint32_t>(current);
        value->nSupportedNum = count;
        std::memcpy(value->nSupportValue, values, count * sizeof values[0]);
    });
}

uint32_t CLmXmlParse::SetEnumValue(const char* name, uint32_t value) {
    if (!name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Set", [&] {
        // The value is the entry's integer value, not its symbolic name.
        NodeAs<GenApi::IEnumeration>(m_pNodeMap, name)->SetIntValue(static_cast<int64_t>(static_cast<uint64_t>(value)),
                                                                    true);
    });
}

uint32_t CLmXmlParse::GetBooleanValue(const char* name, bool* value) {
    if (!value || !name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Get",
                     [&] { *value = NodeAs<GenApi::IBoolean>(m_pNodeMap, name)->GetValue(false, false); });
}

uint32_t CLmXmlParse::SetBooleanValue(const char* name, bool value) {
    if (!name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Get",
                     [&] { NodeAs<GenApi::IBoolean>(m_pNodeMap, name)->SetValue(value, true); });
}

uint32_t CLmXmlParse::GetStringValue(const char* name, _LMCC_STRINGVALUE_T* value) {
    if (!value || !name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Get", [&] {
        GenICam::gcstring text = NodeAs<GenApi::IString>(m_pNodeMap, name)->GetValue(false, false);
        // Mystrcpy is given the field size, so the copy is bounded by chCurValue.
        Mystrcpy(value->chCurValue, sizeof value->chCurValue, text.c_str());
    });
}

uint32_t CLmXmlParse::SetStringValue(const char* name, const char* value) {
    if (!name || !value) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Get",
                     [&] { NodeAs<GenApi::IString>(m_pNodeMap, name)->SetValue(value, true); });
}

uint32_t CLmXmlParse::SetCommandValue(const char* name) {
    if (!name) return LM_E_PARAMETER;
    return RunNodeOp(name, CodeMap::Typed, "Get", [&] { NodeAs<GenApi::ICommand>(m_pNodeMap, name)->Execute(true); });
}

uint32_t CLmXmlParse::XML_SetEnabledInt(const char* enableName, const char* name, uint32_t value) {
    // The value is written only after the enable switch took; otherwise the enable failure is
    // returned.
    uint32_t result = SetBooleanValue(enableName, true);
    return result != LM_OK ? result : SetIntValue(name, value);
}

uint32_t CLmXmlParse::XML_SetEnabledFloat(const char* enableName, const char* name, float value) {
    uint32_t result = SetBooleanValue(enableName, true);
    return result != LM_OK ? result : SetFloatValue(name, value);
}

uint32_t CLmXmlParse::XML_SetGain(float value) {
    // GainAuto is set to enumeration value 0 first; if that fails, the gain is never written.
    uint32_t result = SetEnumValue("GainAuto", 0);
    return result != LM_OK ? result : SetFloatValue("Gain", value);
}

uint32_t CLmXmlParse::XML_SetExposureTime(float value) {
    _LMCC_ENUMVALUE_T autoMode;
    std::memset(&autoMode, 0, sizeof autoMode);
    // The results of this read and the following write are ignored, and only the ExposureTime
    // write decides the returned code. The memset keeps a failed read at 0, so the wait is
    // skipped.
    GetEnumValue("ExposureAuto", &autoMode);  // a camera without it reads as off
    SetEnumValue("ExposureAuto", 0);
    if (autoMode.nCurValue != 0) SleepMs(40);  // let the camera leave automatic exposure
    return SetFloatValue("ExposureTime", value);
}

uint32_t CLmXmlParse::XML_SetExposureAutoMode(int mode) {
    // A negative mode becomes a large unsigned value through the cast, for example -1 becomes
    // 0xFFFFFFFF.
    uint32_t result = SetEnumValue("ExposureMode", 0);
    return result != LM_OK ? result : SetEnumValue("ExposureAuto", static_cast<uint32_t>(mode));
}

uint32_t CLmXmlParse::XML_GetExposureAutoMode(_LMCC_ENUMVALUE_T* value) {
    _LMCC_ENUMVALUE_T mode;
    std::memset(&mode, 0, sizeof mode);
    uint32_t result = GetEnumValue("ExposureMode", &mode);
    if (result != LM_OK) return result;
    // ExposureAuto is read directly only while ExposureMode is 0. Otherwise ExposureMode is set to
    // 0 for the read and then set back to the value it had. Each step returns at the first
    // failure.
    if (mode.nCurValue == 0) return GetEnumValue("ExposureAuto", value);
    if ((result = SetEnumValue("ExposureMode", 0)) != LM_OK) return result;
    if ((result = GetEnumValue("ExposureAuto", value)) != LM_OK) return result;
    return SetEnumValue("ExposureMode", mode.nCurValue);
}

uint32_t CLmXmlParse::XML_GetResultingFrameRate(_LMCC_FLOATVALUE_T* value) {
    if (!value) return LM_E_PARAMETER;
    _LMCC_FLOATVALUE_T rate;
    std::memset(&rate, 0, sizeof rate);
    uint32_t result = GetFloatValue("AcquisitionFrameRate", &rate);
    if (result != LM_OK) return result;
    // Minimum and maximum come from AcquisitionFrameRate and are copied before the same record is
    // reused for ResultingFrameRate, which supplies only the current value.
    value->fMax = rate.fMax;
    value->fMin = rate.fMin;
    if ((result = GetFloatValue("ResultingFrameRate", &rate)) != LM_OK) return result;
    value->fCurValue = rate.fCurValue;
    return LM_OK;
}

uint32_t CLmXmlParse::XML_SetBalanceRatio(uint32_t selector, uint32_t value) {
    uint32_t result = SetEnumValue("BalanceWhiteAuto", 0);
    if (result == LM_OK) result = SetEnumValue("BalanceRatioSelector", selector);
    if (result == LM_OK) result = SetIntValue("BalanceRatio", value);
    return result;
}

// Saves BalanceWhiteAuto and the selector, switches off auto mode if it is on, reads the ratio
// under the asked selector, then restores both. Example: with selector 0 current and 2 asked, it
// sets 2, reads, and sets 0 again.
uint32_t CLmXmlParse::XML_GetBalanceRatio(uint32_t selector, _LMCC_INTVALUE_T* value) {
    _LMCC_ENUMVALUE_T autoMode, current;
    std::memset(&autoMode, 0, sizeof autoMode);
    std::memset(&current, 0, sizeof current);
    uint32_t result = GetEnumValue("BalanceWhiteAuto", &autoMode);
    if (result != LM_OK) return result;
    if (autoMode.nCurValue != 0 && (result = SetEnumValue("BalanceWhiteAuto", 0)) != LM_OK) return result;
    if ((result = GetEnumValue("BalanceRatioSelector", &current)) != LM_OK) return result;
    if (current.nCurValue == selector) {
        result = GetIntValue("BalanceRatio", value);
    } else {
        if ((result = SetEnumValue("BalanceRatioSelector", selector)) != LM_OK) return result;
        if ((result = GetIntValue("BalanceRatio", value)) != LM_OK) return result;
        result = SetEnumValue("BalanceRatioSelector", current.nCurValue);
    }
    if (result != LM_OK) return result;
    // Auto mode is written back only when it was on at entry.
    return autoMode.nCurValue != 0 ? SetEnumValue("BalanceWhiteAuto", autoMode.nCurValue) : result;
}

uint32_t CLmXmlParse::XML_GetIntCurrent(const char* name, uint32_t* value) {
    if (!value) return LM_E_PARAMETER;
    _LMCC_INTVALUE_T record;
    std::memset(&record, 0, sizeof record);
    uint32_t result = GetIntValue(name, &record);
    // On failure *value is left untouched. A null name reaches GetIntValue and comes back as
    // LM_E_PARAMETER.
    if (result == LM_OK) *value = record.nCurValue;
    return result;
}

uint32_t CLmXmlParse::XML_GetPayloadSize() {
    uint32_t size = 0;
    // Any failure reads as size 0, so a caller cannot tell a failed read from a zero payload.
    return XML_GetIntCurrent("PayloadSize", &size) == LM_OK ? size : 0;
}

uint32_t CLmXmlParse::XML_TLParamsLock(int lock) {
    GenApi::IInteger* node = nullptr;
    try {
        // Both a missing node and a node of another type end as a null node, which produces the
        // log line below.
        node = NodeAs<GenApi::IInteger>(m_pNodeMap, "TLParamsLocked");
    } catch (...) {
    }
    if (!node) {
        LM_LOG(LM_TRACE_ERROR, "TLParamsLocked is wrong\r\n");
        return LM_E_GC_GENERIC;
    }
    try {
        // A failing write is swallowed, so the call still returns LM_OK.
        node->SetValue(lock ? 1 : 0, true);
    } catch (...) {
        // a camera that refuses the lock still grabs
    }
    return LM_OK;
}

uint32_t CLmXmlParse::XML_GetImageInfo(_LM_IMAGE_BASIC_INFO_* info) {
    if (!info) return LM_E_PARAMETER;
    _LMCC_INTVALUE_T width{}, height{};
    _LMCC_FLOATVALUE_T rate{};
    _LMCC_ENUMVALUE_T format{};
    uint32_t result = GetIntValue("Width", &width);
    if (result != LM_OK) return result;
    // Width value and minimum are narrowed to 16 bits, so 70000 would become 4464. On a failing
    // read the record is left partly filled.
    info->nWidthValue = static_cast<uint16_t>(width.nCurValue);
    info->nWidthMin = static_cast<uint16_t>(width.nMin);
    info->nWidthMax = width.nMax;
    info->nWidthInc = width.nInc;
    if ((result = GetIntValue("Height", &height)) != LM_OK) return result;
    info->nHeightValue = height.nCurValue;
    info->nHeightMin = height.nMin;
    info->nHeightMax = height.nMax;
    info->nHeightInc = height.nInc;
    if ((result = XML_GetResultingFrameRate(&rate)) != LM_OK) return result;
    info->fFrameRateValue = rate.fCurValue;
    info->fFrameRateMin = rate.fMin;
    info->fFrameRateMax = rate.fMax;
    if ((result = GetEnumValue("PixelFormat", &format)) != LM_OK) return result;
    info->enPixelType = format.nCurValue;
    info->nSupportedPixelFmtNum = format.nSupportedNum;
    // Only nSupportedNum entries are copied into enPixelList.
    if (format.nSupportedNum != 0)
        std::memcpy(info->enPixelList, format.nSupportValue, format.nSupportedNum * sizeof format.nSupportValue[0]);
    return LM_OK;
}
