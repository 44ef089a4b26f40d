// The node tree of CLmXmlParse: fixed-size records for a program that walks the feature tree
// without GenApi of its own, and the report of invalidated nodes after a write.
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "CLmXmlParse.h"
#include "LmRuntime.h"

using GenICam::GenericException;

namespace {

// Compared against the node's access mode, which is cast to uint32_t; only these two values let a
// record carry values.
constexpr uint32_t kAccessRO = 3;
constexpr uint32_t kAccessRW = 4;

// What an operation of this file catches, as a code and a log line. Narrow: every GenICam
// exception is the generic code (root and children); otherwise one code per exception type.
template <class Op>
uint32_t RunTreeOp(bool narrow, Op&& op) {
    // The int handler comes first. A thrown unsigned int does not match it and reaches the next
    // handler, which returns it unchanged.
    try {
        return op();
    } catch (const GenericException& e) {
        LM_LOG(LM_TRACE_ERROR, "e.what()[%s]\r\n", e.what());
        return narrow ? LM_E_GC_GENERIC : lmcc::GenICamCode(e);
    } catch (int code) {
        LM_LOG(LM_TRACE_ERROR, "nSdkErrCode[%d]\r\n", code);
        return static_cast<uint32_t>(code);
    } catch (unsigned int code) {
        LM_LOG(LM_TRACE_ERROR, "nSdkErrCode[%d]\r\n", static_cast<int>(code));
        return code;
    } catch (...) {
        // Anything unknown counts as a parameter error, not as the generic code.
        LM_LOG(LM_TRACE_ERROR, "Unknow Exception\r\n");
        return LM_E_PARAMETER;
    }
}

// Covers both a name that finds no node and a node of a different interface; both are reported as
// LM_E_PARAMETER.
uint32_t Wrong(const char* name) {
    LM_LOG(LM_TRACE_ERROR, "%s is wrong\r\n", name);
    return LM_E_PARAMETER;
}

// Record text fields are fixed arrays: cut to fit, always terminated.
template <size_t N>
void CopyText(char (&field)[N], const GenICam::gcstring& text) {
    Mystrcpy(field, static_cast<unsigned int>(N), text.c_str());
}
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
    Mystrcpy(field, static_cast<unsigned int>(N), text);
}

// The record's name field as a terminated string, whatever the caller left in it.
template <size_t N>
std::string NameOf(const char (&field)[N]) {
    // strnlen stops at N. If a caller fills the whole field with no zero byte, all N characters
    // are taken, so the name is never read past the array.
    return std::string(field, strnlen(field, N));
}

// Type and visibility are the GenApi enumeration values cast to uint32_t. Only child records clear
// the description; the root record keeps whatever the caller left in it.
void FillNodeRecord(_LM_XML_NODE_FEATURE_* record, GenApi::INode* node, bool zeroDescription) {
    record->enType = static_cast<uint32_t>(node->GetPrincipalInterfaceType());
    record->enVisivility = static_cast<uint32_t>(node->GetVisibility());
    if (zeroDescription) std::memset(record->strDescription, 0, sizeof record->strDescription);
    CopyText(record->strDisplayName, node->GetDisplayName());
    CopyText(record->strName, node->GetName());
    CopyText(record->strToolTip, node->GetToolTip());
}

// Head A: copied from the caller's node record, not read from the node again.
template <class Record>
void FillHeadA(Record* record, const _LM_XML_NODE_FEATURE_* node) {
    // Copies the full field size and then forces the last byte to zero, so the result is
    // terminated even when the source text fills the field.
    std::memcpy(record->strName, node->strName, sizeof record->strName);
    record->strName[sizeof record->strName - 1] = 0;
    std::memcpy(record->strDisplayName, node->strDisplayName, sizeof record->strDisplayName);
    record->strDisplayName[sizeof record->strDisplayName - 1] = 0;
    std::memcpy(record->strToolTip, node->strToolTip, sizeof record->strToolTip);
    record->strToolTip[sizeof record->strToolTip - 1] = 0;
}
template <class Record>
void FillHeadB(Record* record, const _LM_XML_NODE_FEATURE_* node) {
    FillHeadA(record, node);
    // Only the enumeration and port cases use this; the other cases copy visibility themselves
    // after FillHeadA.
    record->enVisivility = node->enVisivility;
}

// The caller's buffer must hold at least this many bytes, because XML_GetNodeFeature zeroes that
// much before filling it. A type with size 0 is refused as unsupported before the buffer is
// touched.
size_t FeatureSize(uint32_t type) {
    switch (type) {
        case LM_XML_IInteger: return sizeof(_LM_XML_INTEGER_FEATURE_);
        case LM_XML_IBoolean: return sizeof(_LM_XML_BOOLEAN_FEATURE_);
        case LM_XML_ICommand: return sizeof(_LM_XML_COMMAND_FEATURE_);
        case LM_XML_IFloat: return sizeof(_LM_XML_FLOAT_FEATURE_);
        case LM_XML_IString: return sizeof(_LM_XML_STRING_FEATURE_);
        case LM_XML_IRegister: return sizeof(_LM_XML_REGISTER_FEATURE_);
        case LM_XML_IEnumeration: return sizeof(_LM_XML_ENUMERATION_FEATURE_);
        case LM_XML_IEnumEntry: return sizeof(_LM_XML_ENUMENTRY_FEATURE_);
        case LM_XML_IPort: return sizeof(_LM_XML_PORT_FEATURE_);
        default: return 0;
    }
}

// Write-only, unavailable and similar modes leave the value fields at the zero set by the memset.
bool Readable(uint32_t access) { return access == kAccessRO || access == kAccessRW; }

template <class T>
T* As(GenApi::INode* node) {
    return node ? dynamic_cast<T*>(node) : nullptr;
}

}  // namespace

// A null map throws; a name missing from an existing map returns null, and callers must check for
// that.
GenApi::INode* CLmXmlParse::FindNode(const char* name) const {
    if (!m_pNodeMap) GENICAM_THROW(AccessException, "Feature not present (reference not valid)");
    return m_pNodeMap->_GetNode(name);
}

uint32_t CLmXmlParse::XML_GetRootNode(_LM_XML_NODE_FEATURE_* node) {
    if (!node) return LM_E_PARAMETER;
    return RunTreeOp(true, [&] {
        // Both this throw and any throw from FindNode are reported as the generic code, because
        // the root lookup runs narrow.
        if (!m_pNodeMap) GENICAM_THROW(LogicalErrorException, "NULL pointer dereferenced");
        GenApi::INode* root = FindNode("Root");
        if (!root) GENICAM_THROW(LogicalErrorException, "NULL pointer dereferenced");
        FillNodeRecord(node, root, false);
        return LM_OK;
    });
}

uint32_t CLmXmlParse::XML_GetChildren(const _LM_XML_NODE_FEATURE_* node, _LM_XML_NODES_LIST_* list) {
    if (!node || !list) return LM_E_PARAMETER;
    // The name is copied out before the lambda, so an unterminated strName in the caller's record
    // is never read past its field.
    const std::string name = NameOf(node->strName);
    return RunTreeOp(true, [&] {
        if (!m_pNodeMap) GENICAM_THROW(LogicalErrorException, "NULL pointer dereferenced");
        GenApi::INode* parent = FindNode(name.c_str());
        if (!parent) return Wrong(name.c_str());
        GenApi::NodeList_t children;
        parent->GetChildren(children);
        // The list holds LM_CC_MAX_XML_CHILDREN entries; further children are left out.
        uint32_t count = 0;
        for (GenApi::INode* child : children) {
            if (count == LM_CC_MAX_XML_CHILDREN) break;
            // Children keep the order GenApi returns them in; their descriptions are cleared.
            FillNodeRecord(&list->stNodes[count++], child, true);
        }
        list->nNodeNum = count;
        return LM_OK;
    });
}

// The record type comes from the caller's node record. The found node must implement that same
// interface, or the call returns LM_E_PARAMETER.
uint32_t CLmXmlParse::XML_GetNodeFeature(const _LM_XML_NODE_FEATURE_* node, void* feature) {
    if (!node || !feature) return LM_E_PARAMETER;
    const size_t size = FeatureSize(node->enType);
    if (!size) return LM_E_SUPPORT;
    // Zeroed before the lookup, so a failure or an unreadable node still leaves a record of zeros.
    std::memset(feature, 0, size);
    const std::string name = NameOf(node->strName);
    // Not narrow: a null map surfaces through FindNode as its AccessException's code rather than
    // the generic code.
    return RunTreeOp(false, [&]() -> uint32_t {
        GenApi::INode* found = FindNode(name.c_str());
        switch (node->enType) {
            case LM_XML_IInteger: {
                auto* value = As<GenApi::IInteger>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_INTEGER_FEATURE_*>(feature);
                FillHeadA(rec, node);
                rec->enVisivility = node->enVisivility;
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                if (Readable(rec->enAccessMode)) {
                    rec->nValue = value->GetValue();
                    rec->nMinValue = value->GetMin();
                    rec->nMaxValue = value->GetMax();
                    rec->nIncrement = value->GetInc();
                }
                return LM_OK;
            }
            case LM_XML_IBoolean: {
                auto* value = As<GenApi::IBoolean>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_BOOLEAN_FEATURE_*>(feature);
                FillHeadA(rec, node);
                rec->enVisivility = node->enVisivility;
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                if (Readable(rec->enAccessMode)) rec->bValue = value->GetValue() ? 1 : 0;
                return LM_OK;
            }
            case LM_XML_ICommand: {
                if (!As<GenApi::ICommand>(found)) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_COMMAND_FEATURE_*>(feature);
                FillHeadA(rec, node);
                rec->enVisivility = node->enVisivility;
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                return LM_OK;
            }
            case LM_XML_IFloat: {
                auto* value = As<GenApi::IFloat>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_FLOAT_FEATURE_*>(feature);
                FillHeadA(rec, node);
                rec->enVisivility = node->enVisivility;
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                if (Readable(rec->enAccessMode)) {
                    rec->dfValue = value->GetValue();
                    rec->dfMinValue = value->GetMin();
                    rec->dfMaxValue = value->GetMax();
                }
                return LM_OK;
            }
            case LM_XML_IString: {
                auto* value = As<GenApi::IString>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_STRING_FEATURE_*>(feature);
                FillHeadA(rec, node);
                rec->enVisivility = node->enVisivility;
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                if (Readable(rec->enAccessMode)) CopyText(rec->strValue, value->GetValue());
                return LM_OK;
            }
            case LM_XML_IRegister: {
                auto* value = As<GenApi::IRegister>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_REGISTER_FEATURE_*>(feature);
                FillHeadA(rec, node);
                rec->enVisivility = node->enVisivility;
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                if (Readable(rec->enAccessMode)) rec->nAddrValue = value->GetAddress();
                return LM_OK;
            }
            case LM_XML_IEnumeration: {
                auto* value = As<GenApi::IEnumeration>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_ENUMERATION_FEATURE_*>(feature);
                FillHeadB(rec, node);
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                // A non-readable enumeration returns with only its head and access mode filled.
                if (!Readable(rec->enAccessMode)) return LM_OK;
                rec->nValue = value->GetIntValue();
                GenApi::StringList_t symbolics;
                value->GetSymbolics(symbolics);
                // The record holds LM_CC_MAX_XML_SYMBOLICS names; further ones are left out.
                uint32_t count = 0;
                for (const GenICam::gcstring& symbolic : symbolics) {
                    if (count == LM_CC_MAX_XML_SYMBOLICS) break;
                    CopyText(rec->strSymbolic[count++], symbolic);
                }
                rec->nSymbolicNum = count;
                GenApi::IEnumEntry* current = value->GetCurrentEntry();
                // This is reached after nValue and the symbolics are already filled, so the caller
                // receives a partly filled record together with LM_E_UNKNOW.
                if (!current) {
                    LM_LOG(LM_TRACE_ERROR, "%s is wrong\r\n", name.c_str());
                    return LM_E_UNKNOW;
                }
                CopyText(rec->strCurrentSymbolic, current->GetSymbolic());
                return LM_OK;
            }
            case LM_XML_IEnumEntry: {
                // The record names the enumeration, not one of its entries.
                auto* value = As<GenApi::IEnumeration>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_ENUMENTRY_FEATURE_*>(feature);
                FillHeadA(rec, node);
                rec->enVisivility = node->enVisivility;
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                if (Readable(rec->enAccessMode)) rec->nValue = value->GetIntValue();
                return LM_OK;
            }
            case LM_XML_IPort: {
                if (!As<GenApi::IPort>(found)) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_PORT_FEATURE_*>(feature);
                FillHeadB(rec, node);
                rec->enAccessMode = static_cast<uint32_t>(found->GetAccessMode());
                return LM_OK;
            }
        }
        return LM_E_SUPPORT;
    });
}

// Writes the record's value to the node, for the six writable types only; a register, entry or
// port record is refused as unsupported.
uint32_t CLmXmlParse::XML_UpdateNodeFeature(LM_XML_InterfaceType type, void* feature) {
    if (!feature) return LM_E_PARAMETER;
    switch (type) {
        case LM_XML_IInteger: case LM_XML_IBoolean: case LM_XML_ICommand:
        case LM_XML_IFloat: case LM_XML_IString: case LM_XML_IEnumeration:
            break;
        default:
            return LM_E_SUPPORT;
    }
    // The enumeration record has its own layout; every other type's name is read through the
    // command record's strName.
    const std::string name = type == LM_XML_IEnumeration
                                 ? NameOf(static_cast<_LM_XML_ENUMERATION_FEATURE_*>(feature)->strName)
                                 : NameOf(static_cast<_LM_XML_COMMAND_FEATURE_*>(feature)->strName);
    uint32_t result = RunTreeOp(false, [&]() -> uint32_t {
        GenApi::INode* found = FindNode(name.c_str());
        switch (type) {
            case LM_XML_IInteger: {
                auto* value = As<GenApi::IInteger>(found);
                if (!value) return Wrong(name.c_str());
                // The true argument asks GenApi to verify the write, so an out-of-range value
                // throws and is mapped to a typed code.
                value->SetValue(static_cast<_LM_XML_INTEGER_FEATURE_*>(feature)->nValue, true);
                return LM_OK;
            }
            case LM_XML_IBoolean: {
                auto* value = As<GenApi::IBoolean>(found);
                if (!value) return Wrong(name.c_str());
                value->SetValue(static_cast<_LM_XML_BOOLEAN_FEATURE_*>(feature)->bValue != 0, true);
                return LM_OK;
            }
            case LM_XML_ICommand: {
                auto* value = As<GenApi::ICommand>(found);
                if (!value) return Wrong(name.c_str());
                value->Execute(true);
                return LM_OK;
            }
            case LM_XML_IFloat: {
                auto* value = As<GenApi::IFloat>(found);
                if (!value) return Wrong(name.c_str());
                value->SetValue(static_cast<_LM_XML_FLOAT_FEATURE_*>(feature)->dfValue, true);
                return LM_OK;
            }
            case LM_XML_IString: {
                auto* value = As<GenApi::IString>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_STRING_FEATURE_*>(feature);
                // The string is cut at the field's end if the caller left no terminator in it.
                value->SetValue(NameOf(rec->strValue).c_str(), true);
                return LM_OK;
            }
            case LM_XML_IEnumeration: {
                auto* value = As<GenApi::IEnumeration>(found);
                if (!value) return Wrong(name.c_str());
                auto* rec = static_cast<_LM_XML_ENUMERATION_FEATURE_*>(feature);
                // The entry is chosen by strCurrentSymbolic; the record's incoming nValue is
                // ignored and then overwritten with the chosen entry's value before the write.
                GenApi::IEnumEntry* entry = value->GetEntryByName(NameOf(rec->strCurrentSymbolic).c_str());
                if (!entry) {
                    LM_LOG(LM_TRACE_ERROR, "%s is wrong\r\n", name.c_str());
                    return LM_E_UNKNOW;
                }
                rec->nValue = entry->GetValue();
                value->SetIntValue(rec->nValue, true);
                return LM_OK;
            }
            default:
                return LM_E_SUPPORT;
        }
    });
    // Only successful integer and boolean writes report invalidated nodes; if the report fails,
    // its code replaces the write's LM_OK.
    if (result != LM_OK || (type != LM_XML_IInteger && type != LM_XML_IBoolean)) return result;
    return ReportInvalidated(type, feature, name.c_str());
}

// Fills a list with one entry per invalidated name, giving the name as display name and tooltip
// and the type from the node. The list is handed to the update callback only if every name
// resolves.
uint32_t CLmXmlParse::ReportInvalidated(LM_XML_InterfaceType type, void* feature, const char* name) {
    _INVALIDATOR_LIST_T invalidators;
    uint32_t result = GetInvalidators(name, &invalidators);
    if (result != LM_OK) {
        LM_LOG(LM_TRACE_ERROR, "%s is wrong\r\n", name);
        return result;
    }
    // The list is freed on return, so a callback must copy whatever it needs before returning.
    std::unique_ptr<_LM_XML_NODES_LIST_> list(new (std::nothrow) _LM_XML_NODES_LIST_);
    if (!list) {
        LM_LOG(LM_TRACE_ERROR, "LM_XML_NODES_LIST fail\r\n");
        // An allocation failure is reported as LM_E_PARAMETER.
        return LM_E_PARAMETER;
    }
    std::memset(list.get(), 0, sizeof *list);
    list->nNodeNum = invalidators.nNum;
    return RunTreeOp(false, [&]() -> uint32_t {
        for (uint32_t i = 0; i < invalidators.nNum; ++i) {
            const char* invalidated = invalidators.strName[i];
            _LM_XML_NODE_FEATURE_& entry = list->stNodes[i];
            CopyText(entry.strName, invalidated);
            CopyText(entry.strDisplayName, invalidated);
            CopyText(entry.strToolTip, invalidated);
            GenApi::INode* node = FindNode(invalidated);
            // A name that finds no node stops the loop with LM_E_PARAMETER, and the callback is
            // not called.
            if (!node) return Wrong(invalidated);
            entry.enType = static_cast<uint32_t>(node->GetPrincipalInterfaceType());
        }
        if (m_pUpdateCallBack) m_pUpdateCallBack(type, feature, list.get(), m_pUpdateUser);
        return LM_OK;
    });
}

uint32_t CLmXmlParse::GetInvalidators(const char* name, _INVALIDATOR_LIST_T* list) {
    if (!name || !list) return LM_E_PARAMETER;
    std::memset(list, 0, sizeof *list);
    GenICam::gcstring text, attribute;
    try {
        GenApi::INode* node = FindNode(name);
        // pValue chains are followed to the node that holds the invalidators; a chain that
        // comes back to a node already seen ends the walk with no names.
        std::set<std::string> seen;
        while (node) {
            // Example: A whose pValue is B, and B whose pValue is A. The loop visits A and then B;
            // meeting A again returns LM_OK with nNum still 0.
            if (!seen.insert(node->GetName().c_str()).second) return LM_OK;
            // A node without a pInvalidator property at all is an error; an empty one falls
            // through to the pValue lookup.
            if (!node->GetProperty("pInvalidator", text, attribute)) {
                LM_LOG(LM_TRACE_ERROR, "GetInvalidators error, cannot find pInvalidator! [%s]\r\n", text.c_str());
                return LM_E_GC_GENERIC;
            }
            if (!text.empty()) {
                const std::string all = text.c_str();
                size_t start = 0;
                const size_t capacity = sizeof list->strName / sizeof list->strName[0];
                // Split on tabs: "A\tB" gives A and B with nNum 2, and "A\t" gives A and an empty
                // name. The loop stops once strName is full.
                while (list->nNum < capacity) {
                    size_t tab = all.find('\t', start);
                    std::string one = all.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
                    Mystrcpy(list->strName[list->nNum++], sizeof list->strName[0], one.c_str());
                    if (tab == std::string::npos) break;
                    start = tab + 1;
                }
                return LM_OK;
            }
            // A node with no pValue, or an empty one, ends the walk with success and no names.
            if (!node->GetProperty("pValue", text, attribute) || text.empty()) {
                LM_LOG(LM_TRACE_INFO, "GetInvalidators fail, cannot find pValue! [%s]\r\n", text.c_str());
                return LM_OK;
            }
            // An unknown pValue name returns null and ends the loop with LM_OK.
            node = FindNode(text.c_str());
        }
        return LM_OK;
    } catch (...) {
        LM_LOG(LM_TRACE_ERROR, "GetInvalidators error! GenICam throw [%s]\r\n", text.c_str());
        return LM_E_GC_GENERIC;
    }
}
