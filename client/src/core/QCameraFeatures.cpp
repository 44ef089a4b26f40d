// The camera object's typed feature access through its own node map, the fixed features the
// client needs, the element map of the description, embedded frame information and rotation.
#include "QCamera.h"
#include "QDescriptionElements.h"

#include <QMutexLocker>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// Returned by XML_TLParamsLock, cast to int, only when the node map has no TLParamsLocked node.
// Every other outcome gives 0, including a missing node map and a thrown error.
constexpr unsigned int kTLParamsMissing = 0x80000100u;

// Copies at most nSize - 1 bytes and always terminates, so a long text is cut: "Continuous" in a
// 4-byte buffer becomes "Con". A null buffer, or a size of zero or less, writes nothing.
void CopyText(const GenICam::gcstring& text, char* pBuffer, int nSize) {
    if (!pBuffer || nSize <= 0) return;
    const size_t count = qMin(static_cast<size_t>(nSize - 1), static_cast<size_t>(text.length()));
    std::memcpy(pBuffer, text.c_str(), count);
    pBuffer[count] = 0;
}

// Little-endian 32-bit read with no alignment need: bytes 01 02 03 04 give 0x04030201.
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// True when the code lies in one of four closed ranges; IsBayerFrame12 tests a sub-range of the
// second one.
bool IsBayerType(LmGvspPixelType t) {
    return (t >= 0x01080008u && t <= 0x0108000Bu) || (t >= 0x0110000Cu && t <= 0x01100013u) ||
           (t >= 0x010C0026u && t <= 0x010C002Du) || (t >= 0x0110002Eu && t <= 0x01100031u);
}

}  // namespace

// ---------------------------------------------------------------- the accessor family

// Setters of several threads fail at once (they hold the node map only for reading) while the
// feature tree reads the remark: it changes hands whole, under its own lock.
void QCamera::SetRemark(const char* pText) {
    // snprintf cuts a text longer than the buffer and terminates it. The clearing leaves no bytes
    // of an earlier, longer remark behind the terminator.
    QMutexLocker lock(&m_mutexRemark);
    std::memset(m_szLastErrorRemark, 0, sizeof m_szLastErrorRemark);
    snprintf(m_szLastErrorRemark, sizeof m_szLastErrorRemark, "%s", pText);
}

template <class Node, class Fn>
bool QCamera::SetNode(char const* pName, Fn&& fn) {
    // The lock is shared, so setters on several threads run together. Whatever takes it for
    // writing waits until the write and its remark are done.
    QReadLocker lock(&m_lockNodeMap);
    if (!pName || !m_pNodeMap) return false;
    try {
        GenApi::CPointer<Node> node(m_pNodeMap->_GetNode(pName));
        // A name the map does not know gives false without touching the remark, so
        // GetLastErrorRemark may then still report an earlier failure.
        if (!node.IsValid()) return false;
        // fn performs the write. Anything it throws ends in one of the handlers below, each of
        // which records a remark and leads to false.
        fn(*node);
        return true;
    } catch (const GenICam::GenericException& e) {
        char text[kRemarkSize];
        snprintf(text, sizeof text, "what:%s SourceFileName:%s", e.what(), e.GetSourceFileName());
        SetRemark(text);
    } catch (int nCode) {
        char text[kRemarkSize];
        snprintf(text, sizeof text, "Error code:0x%x", static_cast<unsigned int>(nCode));
        SetRemark(text);
    } catch (...) {
        SetRemark("Unknow error.");
    }
    return false;
}

template <class Node, class Fn>
bool QCamera::GetNode(char const* pName, Fn&& fn) {
    // Same locking as SetNode, but a failure leaves no remark and the result is whatever fn
    // returns.
    QReadLocker lock(&m_lockNodeMap);
    if (!pName || !m_pNodeMap) return false;
    try {
        GenApi::CPointer<Node> node(m_pNodeMap->_GetNode(pName));
        if (!node.IsValid()) return false;
        return fn(*node);
    } catch (...) {
        return false;
    }
}

bool QCamera::SetIntegerNodePropertyValue(char const* pName, long long nValue) {
    // The flag is raised before the write and stays raised even if the write fails, so the next
    // ParseEmbeddedImageInfo re-reads the embedded layout from the camera.
    if (pName && std::strcmp(pName, "FrameSpecInfo_Reg") == 0) m_bReReadEmbedded = true;
    // The true argument has GenApi verify the value against the node's range and access mode. A
    // rejected value throws and becomes SetNode's remark.
    return SetNode<GenApi::IInteger>(pName, [&](GenApi::IInteger& n) { n.SetValue(nValue, true); });
}

bool QCamera::SetFloatNodePropertyValue(char const* pName, float fValue) {
    // A float widens exactly to double, so both overloads write the same value.
    return SetFloatNodePropertyValue(pName, static_cast<double>(fValue));
}

bool QCamera::SetFloatNodePropertyValue(char const* pName, double dValue) {
    return SetNode<GenApi::IFloat>(pName, [&](GenApi::IFloat& n) { n.SetValue(dValue, true); });
}

bool QCamera::SetEnumerationNodePropertyValue(char const* pName, int nValue) {
    return SetNode<GenApi::IEnumeration>(pName, [&](GenApi::IEnumeration& n) { n.SetIntValue(nValue, true); });
}

bool QCamera::SetBooleanNodePropertyValue(char const* pName, int nValue) {
    // Turning the embedded information on or off changes which blocks precede each frame, hence
    // the re-read.
    if (pName && std::strcmp(pName, "FrameSpecInfo") == 0) m_bReReadEmbedded = true;
    return SetNode<GenApi::IBoolean>(pName, [&](GenApi::IBoolean& n) { n.SetValue(nValue != 0, true); });
}

bool QCamera::SetStringRegNodePropertyValue(char const* pName, char const* pValue) {
    // A null value is refused here, before a gcstring is built from it.
    if (!pValue) return false;
    return SetNode<GenApi::IString>(pName, [&](GenApi::IString& n) { n.SetValue(GenICam::gcstring(pValue), true); });
}

bool QCamera::SetCommandNodePropertyValue(char const* pName) {
    return SetNode<GenApi::ICommand>(pName, [&](GenApi::ICommand& n) { n.Execute(true); });
}

bool QCamera::GetIntegerNodePropertyValue(char const* pName, long long* pValue) {
    if (!pValue) return false;
    return GetNode<GenApi::IInteger>(pName, [&](GenApi::IInteger& n) {
        *pValue = n.GetValue();
        return true;
    });
}

bool QCamera::GetIntegerNodePropertyValue(char const* pName, long long* pValue, long long* pMax, long long* pMin) {
    if (!pValue || !pMax || !pMin) return false;
    return GetNode<GenApi::IInteger>(pName, [&](GenApi::IInteger& n) {
        *pValue = n.GetValue();
        *pMax = n.GetMax();
        *pMin = n.GetMin();
        // All three outputs are written even when the range is inverted; the call then returns
        // false.
        return *pMax >= *pMin;
    });
}

bool QCamera::GetFloatNodePropertyValue(char const* pName, float* pValue) {
    if (!pValue) return false;
    return GetNode<GenApi::IFloat>(pName, [&](GenApi::IFloat& n) {
        *pValue = static_cast<float>(n.GetValue());
        return true;
    });
}

bool QCamera::GetFloatNodePropertyValue(char const* pName, float* pValue, float* pMax, float* pMin) {
    if (!pValue || !pMax || !pMin) return false;
    // What the node cannot give stays as the caller had it.
    double dValue = *pValue, dMax = *pMax, dMin = *pMin;
    // Goes through the double overload, seeded with the caller's values, so a node that cannot be
    // read hands them back unchanged.
    const bool bRead = GetFloatNodePropertyValue(pName, &dValue, &dMax, &dMin);
    *pValue = static_cast<float>(dValue);
    *pMax = static_cast<float>(dMax);
    *pMin = static_cast<float>(dMin);
    return bRead && !(*pMin > *pMax);
}

bool QCamera::GetFloatNodePropertyValue(char const* pName, double* pValue, double* pMax, double* pMin) {
    if (!pValue || !pMax || !pMin) return false;
    return GetNode<GenApi::IFloat>(pName, [&](GenApi::IFloat& n) {
        *pValue = n.GetValue();
        *pMax = n.GetMax();
        *pMin = n.GetMin();
        // A NaN bound makes the comparison false, so such a range still counts as read.
        return !(*pMin > *pMax);
    });
}

bool QCamera::GetBooleanNodePropertyValue(char const* pName, int* pValue) {
    if (!pValue) return false;
    return GetNode<GenApi::IBoolean>(pName, [&](GenApi::IBoolean& n) {
        *pValue = n.GetValue() ? 1 : 0;
        return true;
    });
}

bool QCamera::GetEnumerationNodePropertyValue(char const* pName, int* pValue, char* pSymbolic, int nSize) {
    if (!pValue) return false;
    return GetNode<GenApi::IEnumeration>(pName, [&](GenApi::IEnumeration& n) {
        const int64_t value = n.GetIntValue();
        *pValue = static_cast<int>(value);
        if (pSymbolic) {
            GenApi::StringList_t symbolics;
            n.GetSymbolics(symbolics);
            // Every entry is checked, so when several share the current value the last one listed
            // is the name copied. If none matches, pSymbolic keeps its old content.
            for (const GenICam::gcstring& symbolic : symbolics) {
                GenApi::IEnumEntry* pEntry = n.GetEntryByName(symbolic);
                if (pEntry && pEntry->GetValue() == value) CopyText(symbolic, pSymbolic, nSize);
            }
        }
        return true;
    });
}

bool QCamera::GetStringRegNodePropertyValue(char const* pName, char* pValue, int nSize) {
    if (!pValue) return false;
    return GetNode<GenApi::IString>(pName, [&](GenApi::IString& n) {
        CopyText(n.GetValue(), pValue, nSize);
        return true;
    });
}

bool QCamera::GetStringRegNodePropertyValue(char const* pName, char* pValue, int nSize, int* pMaxLength) {
    if (!pValue || !pMaxLength) return false;
    return GetNode<GenApi::IString>(pName, [&](GenApi::IString& n) {
        CopyText(n.GetValue(), pValue, nSize);
        *pMaxLength = static_cast<int>(n.GetMaxLength());
        return true;
    });
}

bool QCamera::GetBaseNodeAccessMode(char const* pName, GenApi_3_0::_EAccessMode& eMode) {
    return GetNode<GenApi::IBase>(pName, [&](GenApi::IBase& n) {
        eMode = n.GetAccessMode();
        return true;
    });
}

// ---------------------------------------------------------------- accessors built on the family

char* QCamera::GetLastErrorRemark(char* pBuffer, int nSize) {
    if (!pBuffer || nSize <= 0) return nullptr;
    QMutexLocker lock(&m_mutexRemark);
    const size_t length = strnlen(m_szLastErrorRemark, sizeof m_szLastErrorRemark);
    // A remark of 10 characters needs nSize of at least 11. An empty remark, or one that does not
    // fit with its terminator, gives null and leaves the buffer untouched.
    if (length == 0 || length >= static_cast<size_t>(nSize)) return nullptr;
    std::memcpy(pBuffer, m_szLastErrorRemark, length + 1);
    return pBuffer;
}

int QCamera::XML_TLParamsLock(bool bLock) {
    QReadLocker lock(&m_lockNodeMap);
    if (!m_pNodeMap) return 0;
    try {
        GenApi::CIntegerPtr node(m_pNodeMap->_GetNode("TLParamsLocked"));
        if (!node.IsValid()) return static_cast<int>(kTLParamsMissing);
        node->SetValue(bLock ? 1 : 0, true);
    } catch (...) {
    }
    return 0;
}

bool QCamera::GetResultFrameRate(float* pRate) { return GetFloatNodePropertyValue("ResultingFrameRate", pRate); }

float QCamera::GetActualFrameRate() {
    float fResult = 0;
    const float fMeasured = m_fFrameRate;
    // In effect the smaller of the measured and resulting rates. Measured 30.5 with resulting 25
    // gives 25; measured 20 with resulting 25 gives 20. When ResultingFrameRate cannot be read,
    // the measured rate comes back.
    if (GetResultFrameRate(&fResult) && fMeasured - fResult > 1e-7f) return fResult;
    return fMeasured;
}

bool QCamera::GetResultLineRate(long long* pRate) { return GetIntegerNodePropertyValue("ResultingLineRate", pRate); }

bool QCamera::GetActualLineRate(int& nRate) {
    long long value = 0;
    if (!GetResultLineRate(&value)) return false;
    // Narrowed to int; nRate is untouched when the node cannot be read.
    nRate = static_cast<int>(value);
    return true;
}

int QCamera::GetCameraPacketSize() {
    long long value = 0;
    // -1 when the node is missing or unreadable.
    return GetIntegerNodePropertyValue("GevSCPSPacketSize", &value) ? static_cast<int>(value) : -1;
}

bool QCamera::IsSuperSpeed() {
    long long value = 0;
    // A camera without a readable DeviceLinkSpeed counts as fast; otherwise the value must be at
    // least 1000.
    if (!GetIntegerNodePropertyValue("DeviceLinkSpeed", &value)) return true;
    return value >= 1000;
}

int QCamera::GetCamScanType() {
    int value = 0;
    return GetEnumerationNodePropertyValue("DeviceScanType", &value, nullptr, 0) ? value : -1;
}

// An enumeration's value, with the given symbolic names mapped to fixed numbers.
static bool MappedEnumeration(QCamera* pCamera, const char* pName,
                              std::initializer_list<std::pair<const char*, int>> names, int& nMode) {
    int value = 0;
    char symbolic[64] = {0};
    // symbolic starts zero-filled, so when the current value has no entry name, no strcmp below
    // matches and the raw value stands.
    if (!pCamera->GetEnumerationNodePropertyValue(pName, &value, symbolic, sizeof symbolic)) return false;
    nMode = value;
    for (const auto& name : names)
        if (std::strcmp(symbolic, name.first) == 0) nMode = name.second;
    return true;
}

bool QCamera::GetTriggerMode(int& nMode) { return MappedEnumeration(this, "TriggerMode", {{"On", 1}, {"Off", 0}}, nMode); }

// Only the stored field: neither read from the camera nor updated by GetTriggerMode(int&).
int QCamera::GetTriggerMode() { return m_nTriggerMode; }

void QCamera::SetTriggerMode(int nMode) { m_nTriggerMode = nMode; }

bool QCamera::GetAcquisitionMode(int& nMode) {
    return MappedEnumeration(this, "AcquisitionMode", {{"Continuous", 2}, {"SingleFrame", 0}, {"MultiFrame", 1}},
                             nMode);
}

// Whether ImageCompressionMode's current entry has the camera send compressed frames. A standard
// name says so whatever value the camera gives it; an entry of any other name ("None",
// "Disabled", a maker's own) goes by its value, 0 being uncompressed. A value no entry names is
// taken as uncompressed, as the transport takes a mode it cannot read.
static bool CompressedEntry(const char* pName, int nValue) {
    if (pName[0] == '\0' || std::strcmp(pName, "Off") == 0) return false;
    if (std::strcmp(pName, "JPEG") == 0 || std::strcmp(pName, "JPEG2000") == 0) return true;
    return nValue != 0;
}

bool QCamera::GetCurPixelFormat(LmGvspPixelType& enType) {
    // Every failing path leaves -1 in enType.
    enType = static_cast<LmGvspPixelType>(-1);
    int value = 0;
    char compression[64] = {0};
    // Compression is checked first and wins over PixelFormat. A camera without
    // ImageCompressionMode falls through to PixelFormat.
    if (GetEnumerationNodePropertyValue("ImageCompressionMode", &value, compression, sizeof compression) &&
        CompressedEntry(compression, value)) {
        enType = static_cast<LmGvspPixelType>(LUMO_PIXEL_JPEG);
        return true;
    }
    if (!GetEnumerationNodePropertyValue("PixelFormat", &value, nullptr, 0)) return false;
    // Going through uint32_t keeps the bit pattern of a value that came back as a negative int.
    enType = static_cast<LmGvspPixelType>(static_cast<uint32_t>(value));
    return true;
}

LmGvspPixelType QCamera::GetLmGvspPixelType() { return m_enCurPixelType; }

bool QCamera::IsJPGFormat(LmGvspPixelType& enType) { return enType == LUMO_PIXEL_JPEG; }

bool QCamera::IsBayerFrame() {
    LmGvspPixelType enType = static_cast<LmGvspPixelType>(-1);
    if (!GetCurPixelFormat(enType)) return false;
    // The type is cached only on success. GetLmGvspPixelType, IsBayerFrame12 and the save code
    // read this cache.
    m_enCurPixelType = enType;
    return IsBayerType(enType);
}

// Reads the cache, so it reflects the last successful IsBayerFrame, not the camera's current
// format.
bool QCamera::IsBayerFrame12() { return m_enCurPixelType >= 0x01100010u && m_enCurPixelType <= 0x01100013u; }

bool QCamera::GetPixelSize(int& nBits) {
    int value = 0;
    if (!GetEnumerationNodePropertyValue("PixelSize", &value, nullptr, 0)) return false;
    nBits = value;
    return true;
}

bool QCamera::OnTimerSoftwareTrig() { return SetCommandNodePropertyValue("TriggerSoftware"); }

// ---------------------------------------------------------------- the description's elements

bool QCamera::GetDomElementNode(QString strName, QDomElement& element) {
    auto it = m_mapDomElement.constFind(strName);
    // A present but null element counts as absent.
    if (it == m_mapDomElement.constEnd() || it->isNull()) return false;
    element = *it;
    return true;
}

void QCamera::GenerateDomElementMap(QDomElement& element) { QDescriptionElements::IndexByName(element, m_mapDomElement); }

bool QCamera::GetPincNode(QString strName, int& nInc) {
    // Rebuilt from the whole document on every call. Clearing first keeps no element of an earlier
    // document, and GetDomElementNode depends on the map being filled.
    m_mapDomElement.clear();
    QDomElement root = m_domDocument.documentElement();
    GenerateDomElementMap(root);
    QDomElement element;
    if (!GetDomElementNode(strName, element)) return false;
    // The callback lets Increment read, by name, the integer nodes it needs through this camera's
    // node map.
    return QDescriptionElements::Increment(
        element, [this](const char* pName, long long* pValue) { return GetIntegerNodePropertyValue(pName, pValue); },
        nInc);
}

// ---------------------------------------------------------------- embedded information

void QCamera::RefreshEmbeddedInfo() { m_bReReadEmbedded = true; }

void QCamera::ParseEmbeddedSelector() {
    long long value = 0;
    // On a failed read the earlier flags stay in force.
    if (!GetIntegerNodePropertyValue("FrameSpecInfo_Reg", &value)) return;
    // When the white-balance block (bit 4) is on, the selector is moved to entry 4 and back to its
    // old value. The restore runs only when both the read and the move succeeded.
    if (value & (1 << 4)) {
        int old = 0;
        if (GetEnumerationNodePropertyValue("FrameSpecInfoSelector", &old, nullptr, 0) &&
            SetEnumerationNodePropertyValue("FrameSpecInfoSelector", 4))
            SetEnumerationNodePropertyValue("FrameSpecInfoSelector", old);
    }
    // These are the bits ParseEmbeddedImageInfoByBitType walks and GetEmbeddedImageInfo reports.
    m_llEmbeddedFlags = value;
}

void QCamera::ParseEmbeddedImageInfo(unsigned char* pFrame) {
    if (!pFrame) return;
    if (m_bReReadEmbedded) {
        ParseEmbeddedSelector();
        // Cleared even when the read failed, so the next re-read waits for another such setter or
        // RefreshEmbeddedInfo.
        m_bReReadEmbedded = false;
    }
    // GetEmbeddedImageInfo takes the same mutex, so a reader never copies a half-filled structure.
    QMutexLocker lock(&m_mutexGrabBuf);
    ParseEmbeddedImageInfoByBitType(pFrame, m_stEmbeddedInfo);
}

void QCamera::ParseEmbeddedImageInfoByBitType(unsigned char* pFrame, _EMBEDDED_IMAGE_INFO_& stInfo) {
    if (!pFrame) return;
    // Fields of blocks not flagged read as zero.
    std::memset(&stInfo, 0, sizeof stInfo);
    const long long flags = m_llEmbeddedFlags;
    const unsigned char* p = pFrame;
    // Blocks sit back to back in bit order and an absent block takes no bytes. With bits 0 and 2
    // set, the exposure is at byte 4, not byte 8.
    if (flags & (1 << 0)) {
        const uint32_t v = U32(p);
        // Top 5 bits are seconds, the next 13 the cycle count, the low 14 the offset: 0x08004001
        // gives 1, 1 and 1.
        stInfo.nTimeStampSecondCount = v >> 27;
        stInfo.nTimeStampCycleCount = (v >> 14) & 0x1FFF;
        stInfo.nTimeStampCycleOffset = v & 0x3FFF;
        p += 4;
    }
    if (flags & (1 << 1)) {
        // Signed thousandths: 1500 gives 1.5, and 0xFFFFF830 (-2000) gives -2.0.
        stInfo.fGain = static_cast<float>(static_cast<int32_t>(U32(p)) / 1000.0);
        p += 4;
    }
    if (flags & (1 << 2)) {
        stInfo.fExposure = static_cast<float>(static_cast<int32_t>(U32(p)));
        stInfo.fExposureFactor = 1.0f;
        p += 4;
    }
    if (flags & (1 << 3)) {
        stInfo.nBrightness = U32(p);
        p += 4;
    }
    if (flags & (1 << 4)) {
        // Red and green are 16-bit little-endian; blue is a 32-bit word at byte 4. The block takes
        // 8 bytes.
        stInfo.nWbRed = p[0] + 256u * p[1];
        stInfo.nWbGreen = p[2] + 256u * p[3];
        stInfo.nWbBlue = U32(p + 4);
        p += 8;
    }
    if (flags & (1 << 5)) {
        stInfo.nFrameNumber = U32(p);
        p += 4;
    }
    if (flags & (1 << 6)) {
        stInfo.nTriggerCount = U32(p);
        p += 4;
    }
    if (flags & (1 << 7)) {
        stInfo.nAlarmInput = p[0];
        stInfo.nAlarmOutput = p[1];
        // Four bytes are taken although only two are read.
        p += 4;
    }
    if (flags & (1 << 8)) {
        const uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3], b4 = p[4], b5 = p[5], b6 = p[6], b7 = p[7];
        // Bit 0 of the first byte picks the layout. When set, there are four 16-bit values with
        // the high byte second, and the flag bit is masked out of X offset and width. When clear,
        // 12-bit fields are packed: bytes 34 12 56 give X 0x234 and Y 0x561, while height takes 16
        // bits.
        if (b0 & 1) {
            stInfo.nRoiOffsetX = b1 << 8 | (b0 & 0xFE);
            stInfo.nRoiOffsetY = b3 << 8 | b2;
            stInfo.nRoiWidth = b5 << 8 | (b4 & 0xFE);
            stInfo.nRoiHeight = b7 << 8 | b6;
        } else {
            stInfo.nRoiOffsetX = (b1 & 0x0F) << 8 | b0;
            stInfo.nRoiOffsetY = b2 << 4 | b1 >> 4;
            stInfo.nRoiWidth = (b5 & 0x0F) << 8 | b4;
            stInfo.nRoiHeight = b6 << 4 | (b7 & 0x0F) << 12 | b5 >> 4;
        }
    }
}

void QCamera::GetEmbeddedImageInfo(long& lFlags, _EMBEDDED_IMAGE_INFO_& stInfo) {
    QMutexLocker lock(&m_mutexGrabBuf);
    lFlags = static_cast<long>(m_llEmbeddedFlags);
    // The structure is copied whole under the mutex the parser holds.
    stInfo = m_stEmbeddedInfo;
}

// ---------------------------------------------------------------- rotation

// The render library's rotation has no effect; the angle is kept for the preview's geometry.
static void Rotate(QCamera* c, float fDelta) {
    // Without a render handle neither the angle nor the list changes, so the geometry queries
    // below keep the old angle.
    if (!c->m_hKarvex) return;
    // The angle accumulates without bound: four left turns give 360, which the queries reduce
    // modulo 180 or 360.
    c->m_fRotateAngle += fDelta;
    // The item is a member, so the list's pointer stays valid after return and
    // RotatebySecondDisplayPort can send the same list to another sub port.
    c->m_stRotateItem = {0, 0, 1.0f, c->m_fRotateAngle};
    c->m_stRotateList.pItems = &c->m_stRotateItem;
    c->m_stRotateList.nCount = 1;
    KV_Rotate(c->m_hKarvex, c->m_nSubPort, &c->m_stRotateList);
}

void QCamera::RotateLeft() { Rotate(this, 90); }

void QCamera::RotateRight() { Rotate(this, -90); }

void QCamera::RotatebySecondDisplayPort(unsigned int nSubPort) { KV_Rotate(m_hKarvex, nSubPort, &m_stRotateList); }

// In C++, -90 % 180 is -90, so right turns count too: true for ±90 and ±270.
bool QCamera::IsNeedReverseXYAfterRotate() { return static_cast<int>(m_fRotateAngle) % 180 != 0; }

bool QCamera::IsRotate180Degree() {
    const int angle = static_cast<int>(m_fRotateAngle);
    // True for 180 and -180 (-180 % 360 is -180), false for 0 and 360.
    return angle % 180 == 0 && angle % 360 != 0;
}

// Adding 360 brings negative remainders into 0..359: -90 becomes 270, so this matches one right
// turn or three left ones.
bool QCamera::IsRotateRight90Degree() { return (static_cast<int>(m_fRotateAngle) % 360 + 360) % 360 == 270; }

// The angle is truncated to int before the test, as in the queries above.
bool QCamera::IsMeetZoomCondition() { return static_cast<int>(m_fRotateAngle) % 360 == 0; }

// ---------------------------------------------------------------- white balance and interpolation

int QCamera::GetBayerInterpolation() { return m_nBayerInterpolation; }

void QCamera::SetBayerInterpolation(int nMethod) { m_nBayerInterpolation = nMethod; }

void QCamera::SetBayerWbMode(_BAYER_WB_MODE_ eMode) { m_eWbMode = eMode; }

void QCamera::GetBayerWb(_LM_WHITE_BALANCE_PARAM_& stParam) {
    // A raw byte copy of kWhiteBalanceSize bytes between the struct and the member storage;
    // SetBayerWb copies the other way.
    std::memcpy(static_cast<void*>(&stParam), m_stWbParam, kWhiteBalanceSize);
}

void QCamera::SetBayerWb(const _LM_WHITE_BALANCE_PARAM_& stParam) {
    std::memcpy(m_stWbParam, static_cast<const void*>(&stParam), kWhiteBalanceSize);
}

int QCamera::BayerFrameWb(_LM_PIXEL_TYPE_ enType, unsigned char* pFrame) {
    // Function-local statics: the counter and the once-done flag are shared by every camera object
    // that calls this, not kept per camera.
    static int nContinuousCount = 0;
    static bool bWbOnceDone = false;
    _LM_IMG_CONVERT_PARAM_ stParam;
    std::memset(&stParam, 0, sizeof stParam);
    stParam.enInputPixelType = enType;
    stParam.pInputData = pFrame;
    stParam.nInputDataLen = m_nGrabFrameSize;
    stParam.nWidth = static_cast<uint16_t>(m_nWidth);
    stParam.nHeight = static_cast<uint16_t>(m_nHeight);
    auto* pWb = reinterpret_cast<_LM_WHITE_BALANCE_PARAM_*>(m_stWbParam);
    if (m_eWbMode == BAYER_WB_CONTINUOUS) {
        // Gains are measured only when the shared counter reads 0. It advances on every call and
        // wraps after 19, so this happens once per 20 calls. An off-mode call resets it and then
        // advances it to 1, so a switch from off to continuous first measures on the 20th
        // continuous call.
        if (nContinuousCount == 0) LM_MP_GetWhiteBalance(m_hImageProcess, &stParam, pWb);
    } else if (m_eWbMode == BAYER_WB_ONCE) {
        if (!bWbOnceDone) {
            LM_MP_GetWhiteBalance(m_hImageProcess, &stParam, pWb);
            bWbOnceDone = true;
        }
        // Once mode measures a single time and drops to off. The next call, now in off mode,
        // resets the flag, so a later once request measures again.
        m_eWbMode = BAYER_WB_OFF;
    } else {
        nContinuousCount = 0;
        bWbOnceDone = false;
    }
    // The stored gains are applied in every mode, off included.
    const int nRet = static_cast<int>(LM_MP_WhiteBalanceProcess(m_hImageProcess, &stParam, pWb));
    nContinuousCount = nContinuousCount >= 19 ? 0 : nContinuousCount + 1;
    return nRet;
}
