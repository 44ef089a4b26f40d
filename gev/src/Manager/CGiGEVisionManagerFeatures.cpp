// CGiGEVisionManager, continued: a few camera features by their standard
// names, through the library's own node map "Device".
#include <GenApi/GenApi.h>

#include "CGiGEVisionManager.h"
#include "GevLog.h"
#include "GevResult.h"

using namespace lmgev;

namespace {

// Runs one shortcut: GenApi failures become 0x80000100 (other exceptions
// 0x800000ff), logged under the shortcut's name.
template <class Body>
uint32_t Shortcut(GenApi::CNodeMapRef* map, const char* name, Body&& body) {
    // With no node map there is nothing to read or write, so every feature call fails with
    // kErrCallOrder before any GenApi code runs.
    if (!map) return kErrCallOrder;
    try {
        return body(*map);
    } catch (const GenICam::GenericException& e) {
        GEV_LOG(kLogError, "%s Execute Fails %s\r\n", name, e.GetDescription());
        return kErrGenICam;
    } catch (...) {
        GEV_LOG(kLogError, "%s Execute Fails \r\n", name);
        return kErrOther;
    }
}

// A missing node (or one of another interface) raises GenApi's logical error.
template <class Ptr>
Ptr Node(GenApi::CNodeMapRef& map, const char* name) {
    // Throwing rather than returning null lets each body chain ->GetValue or ->SetValue on the
    // result directly; Shortcut then reports the miss as kErrGenICam.
    Ptr p = map._GetNode(name);
    if (!p.IsValid()) GENICAM_THROW(LogicalErrorException, "NULL pointer dereferenced");
    return p;
}

}  // namespace

uint32_t CGiGEVisionManager::GiGEVision_GetAcquisitionMode(_LM_ACQUISITION_MODE_* mode) {
    if (!mode) return kErrParameter;
    // The enumeration's integer value is narrowed to 32 bits, and *mode is written only when the
    // read succeeds.
    return Shortcut(m_pNodeMap.get(), "GetAcquisitionMode", [&](GenApi::CNodeMapRef& map) {
        *mode = static_cast<uint32_t>(Node<GenApi::CEnumerationPtr>(map, "AcquisitionMode")->GetIntValue());
        return kOk;
    });
}

uint32_t CGiGEVisionManager::GiGEVision_SetAcquisitionMode(_LM_ACQUISITION_MODE_ mode) {
    return Shortcut(m_pNodeMap.get(), "SetAcquisitionMode", [&](GenApi::CNodeMapRef& map) {
        GenApi::CEnumerationPtr e = Node<GenApi::CEnumerationPtr>(map, "AcquisitionMode");
        // The value is written only when it differs, so setting the current mode causes a read and
        // no write; the comparison widens mode to 64 bits.
        if (e->GetIntValue() != int64_t(mode)) e->SetIntValue(mode);
        return kOk;
    });
}

uint32_t CGiGEVisionManager::SetSingleShot() {
    // The steps run in order: mode value 0, then stop, then start. Each runs only after kOk from
    // the one before, and the first failing code is returned, so a failed stop leaves the mode
    // changed and acquisition not started.
    uint32_t r = GiGEVision_SetAcquisitionMode(0);
    if (r == kOk) r = GiGEVision_SetAcquisitionStop();
    if (r == kOk) r = GiGEVision_StartAcquisition();
    return r;
}

uint32_t CGiGEVisionManager::GiGEVision_GetSensorResolution(_LM_IMAGE_INFO_* info) {
    if (!info) return kErrParameter;
    return Shortcut(m_pNodeMap.get(), "GetSensorResolution", [&](GenApi::CNodeMapRef& map) {
        // Both values are narrowed to 32 bits. If SensorHeight is missing, nWidth has already been
        // written while the call returns kErrGenICam.
        info->nWidth = static_cast<uint32_t>(Node<GenApi::CIntegerPtr>(map, "SensorWidth")->GetValue());
        info->nHeight = static_cast<uint32_t>(Node<GenApi::CIntegerPtr>(map, "SensorHeight")->GetValue());
        return kOk;
    });
}

uint32_t CGiGEVisionManager::GiGEVision_GetAOIInfo(_LM_AOI_INFO_* aoi) {
    if (!aoi) return kErrParameter;
    return Shortcut(m_pNodeMap.get(), "GetAOIInfo", [&](GenApi::CNodeMapRef& map) {
        // Unlike the other getters, these lookups do not throw. A missing Width or Height leaves
        // that field as the caller set it, and the call still returns kOk.
        GenApi::CIntegerPtr width = map._GetNode("Width");
        GenApi::CIntegerPtr height = map._GetNode("Height");
        if (width.IsValid()) aoi->nWidth = static_cast<uint32_t>(width->GetValue());
        if (height.IsValid()) aoi->nHeight = static_cast<uint32_t>(height->GetValue());
        return kOk;
    });
}

uint32_t CGiGEVisionManager::GiGEVision_SetAOIInfo(_LM_AOI_INFO_ aoi) {
    return Shortcut(m_pNodeMap.get(), "SetAOIInfo", [&](GenApi::CNodeMapRef& map) {
        const uint32_t widthMax = static_cast<uint32_t>(Node<GenApi::CIntegerPtr>(map, "WidthMax")->GetValue());
        const uint32_t heightMax = static_cast<uint32_t>(Node<GenApi::CIntegerPtr>(map, "HeightMax")->GetValue());
        // The sums are taken in 64 bits so a large offset cannot wrap around. Example: WidthMax
        // 4096, nWidth 4000 and nOffsetX 100 give 4100 > 4096, so kErrParameter is returned and
        // nothing is written.
        if (uint64_t(aoi.nWidth) + aoi.nOffsetX > widthMax || uint64_t(aoi.nHeight) + aoi.nOffsetY > heightMax)
            return kErrParameter;
        // Sizes are written before offsets; if a later write throws, the earlier writes stay in
        // effect.
        Node<GenApi::CIntegerPtr>(map, "Width")->SetValue(aoi.nWidth);
        Node<GenApi::CIntegerPtr>(map, "Height")->SetValue(aoi.nHeight);
        Node<GenApi::CIntegerPtr>(map, "OffsetX")->SetValue(aoi.nOffsetX);
        Node<GenApi::CIntegerPtr>(map, "OffsetY")->SetValue(aoi.nOffsetY);
        return kOk;
    });
}

uint32_t CGiGEVisionManager::GiGEVision_GetCurPixelFormat(uint32_t* format) {
    if (!format) return kErrParameter;
    return Shortcut(m_pNodeMap.get(), "GetCurPixelFormat", [&](GenApi::CNodeMapRef& map) {
        *format = static_cast<uint32_t>(Node<GenApi::CEnumerationPtr>(map, "PixelFormat")->GetIntValue());
        return kOk;
    });
}

uint32_t CGiGEVisionManager::GiGEVision_SetCurPixelFormat(uint32_t format) {
    return Shortcut(m_pNodeMap.get(), "SetCurPixelFormat", [&](GenApi::CNodeMapRef& map) {
        // This inner handler catches a uint32_t code thrown during the write and returns it as the
        // result. GenICam exceptions are not caught here and go on to Shortcut.
        try {
            Node<GenApi::CEnumerationPtr>(map, "PixelFormat")->SetIntValue(format);
        } catch (uint32_t code) {
            GEV_LOG(kLogError, "SetCurPixelFormat Execute Fails [%x]\r\n", code);
            return code;
        }
        return kOk;
    });
}

// Whether the camera sends chunk-data blocks; a camera without the feature does not.
bool CGiGEVisionManager::ChunkModeActive() {
    // Any failure reads as false: no node map, a missing or unreadable node, or a GenICam
    // exception. Nothing is logged.
    if (!m_pNodeMap) return false;
    try {
        GenApi::CBooleanPtr chunks = m_pNodeMap->_GetNode("ChunkModeActive");
        return chunks.IsValid() && GenApi::IsReadable(chunks) && chunks->GetValue();
    } catch (const GenICam::GenericException&) {
        return false;
    }
}

// A standard name says what the entry is whatever value the camera gives it; an entry of any
// other name ("None", "Disabled", a maker's own) is what its value says: 0 uncompressed, 1 JPEG,
// anything else compressed.
uint32_t CGiGEVisionManager::GiGEVision_GetCurCompressMode(uint32_t* mode) {
    if (!mode) return kErrParameter;
    return Shortcut(m_pNodeMap.get(), "GetCurCompressMode", [&](GenApi::CNodeMapRef& map) {
        GenApi::IEnumEntry* entry = Node<GenApi::CEnumerationPtr>(map, "ImageCompressionMode")->GetCurrentEntry();
        // A null current entry is treated like a missing node and ends as kErrGenICam.
        if (!entry) GENICAM_THROW(LogicalErrorException, "NULL pointer dereferenced");
        const GenICam::gcstring name = entry->GetSymbolic();
        // Examples: symbolic name Off with value 5 gives kCompressOff; Disabled with value 0 gives
        // kCompressOff; Lossless with value 2 gives kCompressOther.
        const int64_t value = entry->GetValue();
        *mode = name == "Off"        ? kCompressOff
                : name == "JPEG"     ? kCompressJpeg
                : name == "JPEG2000" ? kCompressJpeg2000
                : value == 0         ? kCompressOff
                : value == 1         ? kCompressJpeg
                                     : kCompressOther;
        return kOk;
    });
}
