/*
 * Reads the ROI and bandwidth features through the feature manager singleton and reports each one
 * by its own signal, with zeros and a failure flag where a read fails. run() calls the readers in
 * a fixed order: the maximum image size goes out before the offsets and sizes, so the receiver has
 * its limits first, and SigFinshed comes last. m_bBusy makes a call that overlaps a running one
 * return at once. The readers are public and can also be called directly, as the page does with
 * UpdateROI after a region change.
 */
#include "QROISettingThread.h"

#include "QClassfiedFeatureManager.h"

#include <algorithm>
#include <climits>

// quit() has no effect on run(), which has no event loop. wait() blocks until any running read
// returns, so the object is not destroyed under it.
QROISettingThread::~QROISettingThread() {
    quit();
    wait();
}

// Integer arithmetic that divides by 1024 before multiplying, with PixelSize taken as bits per
// pixel: 1920×1080 at 8 gives 2073600/1024 = 2025, then ×8/8 = 2025 KB.
int QROISettingThread::ImageKiloBytes(long long nWidth, long long nHeight, long long nPixelSize) {
    return static_cast<int>(((nWidth * nHeight) / 1024) * nPixelSize / 8);
}

// Both 0.0009765625 factors are 1/1024 and 0.125 is 1/8, so pixels per second become mebibytes per
// second: 1920×1080 at 30 fps and 8 bits gives 62208000/1048576 ≈ 59.33.
float QROISettingThread::BandWidth(long long nWidth, long long nHeight, float fFrameRate, long long nPixelSize) {
    return static_cast<float>(nWidth * nHeight) * fFrameRate * 0.0009765625f * 0.0009765625f *
           static_cast<float>(nPixelSize) * 0.125f;
}

bool QROISettingThread::GetFeatureInc(const char* pName, int& nInc) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->GetPincNode(pName, nInc);
}

bool QROISettingThread::ReadEnum(const char* pName, int& nValue) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->GetEnumerationNodePropertyValue(pName, &nValue);
}

bool QROISettingThread::ReadRange(const char* pName, int& nValue, int& nMax, int& nMin, int& nInc) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    long long value = 0, max = 0, min = 0;
    // On failure the value, maximum and minimum are all zeroed and the increment stays 1, so the
    // signal that follows still carries defined numbers.
    nInc = 1;
    if (!pGateway || !pGateway->GetIntegerNodePropertyValue(pName, &value, &max, &min)) {
        nValue = nMax = nMin = 0;
        return false;
    }
    // A plain 32-bit register (as "GevSCPD" is) reaches 0xFFFFFFFF: the controls take ints.
    const auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    // Values outside int range saturate rather than wrap, so 0xFFFFFFFF becomes INT_MAX,
    // 2147483647.
    nValue = toInt(value);
    nMax = toInt(max);
    nMin = toInt(min);
    // A feature the description gives no increment steps by 1; it is readable all the same.
    int inc = 1;
    if (GetFeatureInc(pName, inc)) nInc = inc;
    return true;
}

void QROISettingThread::UpdateRegionSelector() {
    int value = 0;
    const bool ok = ReadEnum("RegionSelector", value);
    emit SigRegionSelector(ok ? value : 0, ok);
}

void QROISettingThread::UpdateFormatSelector() {
    int value = 0;
    const bool ok = ReadEnum("PixelFormat", value);
    emit SigFormatSelector(ok ? value : 0, ok);
}

void QROISettingThread::UpdateBinningSelector() {
    int value = 0;
    const bool ok = ReadEnum("BinningSelector", value);
    emit SigBinningSelector(ok ? value : 0, ok);
}

// The failure flag is raised if either read fails, and each failed side reports 0, which the page
// treats as no known limit.
void QROISettingThread::UpdateImageMax() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    long long width = 0, height = 0;
    const bool okWidth = pGateway && pGateway->GetIntegerNodePropertyValue("WidthMax", &width);
    const bool okHeight = pGateway && pGateway->GetIntegerNodePropertyValue("HeightMax", &height);
    emit SigImageSize(okWidth ? static_cast<int>(width) : 0, okHeight ? static_cast<int>(height) : 0,
                      !(okWidth && okHeight));
}

// Reports left, top, width and height in that order; each signal's bool is true only when that
// feature was read.
void QROISettingThread::UpdateROI() {
    int value, max, min, inc;
    bool ok = ReadRange("OffsetX", value, max, min, inc);
    emit SigROILeft(value, max, min, inc, ok);
    ok = ReadRange("OffsetY", value, max, min, inc);
    emit SigROITop(value, max, min, inc, ok);
    ok = ReadRange("Width", value, max, min, inc);
    emit SigROIWidth(value, max, min, inc, ok);
    ok = ReadRange("Height", value, max, min, inc);
    emit SigROIHeight(value, max, min, inc, ok);
}

void QROISettingThread::UpdatePacketSize() {
    int value, max, min, inc;
    const bool ok = ReadRange("GevSCPSPacketSize", value, max, min, inc);
    emit SigPacketSize(value, max, min, inc, ok);
}

void QROISettingThread::UpdatePacketDelay() {
    int value, max, min, inc;
    const bool ok = ReadRange("GevSCPD", value, max, min, inc);
    emit SigPacketDelay(value, max, min, inc, ok);
}

void QROISettingThread::UpdateImageUnits() {
    int width = 0, height = 0;
    const bool okWidth = GetFeatureInc("Width", width);
    const bool okHeight = GetFeatureInc("Height", height);
    emit SigImageSizeUnits(okWidth ? width : 0, okHeight ? height : 0, !(okWidth && okHeight));
}

void QROISettingThread::UpdateImageOffsetUnits() {
    int x = 0, y = 0;
    const bool okX = GetFeatureInc("OffsetX", x);
    const bool okY = GetFeatureInc("OffsetY", y);
    emit SigImageOffsetUnits(okX ? x : 0, okY ? y : 0, !(okX && okY));
}

// The Width range outputs are reused as scratch for Height, since only the values matter. Any
// failed read in the chain reports 0 KB with the failure flag set.
void QROISettingThread::UpdatePiexl() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    long long width = 0, height = 0, max = 0, min = 0;
    int pixelSize = 0;
    const bool ok = pGateway && pGateway->GetIntegerNodePropertyValue("Width", &width, &max, &min) &&
                    pGateway->GetIntegerNodePropertyValue("Height", &height, &max, &min) &&
                    pGateway->GetEnumerationNodePropertyValue("PixelSize", &pixelSize);
    emit SigPixelSize(ok ? ImageKiloBytes(width, height, pixelSize) : 0, !ok);
}

void QROISettingThread::UpdateEmBandWidth() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    float frameRate = 0;
    long long width = 0, height = 0;
    int pixelSize = 0;
    const bool ok = pGateway && pGateway->GetFloatNodePropertyValue("ResultingFrameRate", &frameRate) &&
                    pGateway->GetIntegerNodePropertyValue("Width", &width) &&
                    pGateway->GetIntegerNodePropertyValue("Height", &height) &&
                    pGateway->GetEnumerationNodePropertyValue("PixelSize", &pixelSize);
    emit SigEstimatedBandWidth(ok ? BandWidth(width, height, frameRate, pixelSize) : 0.0f, !ok);
}

// A call while m_bBusy is set returns without reading anything and without emitting SigFinshed.
void QROISettingThread::run() {
    if (m_bBusy) return;
    m_bBusy = true;
    UpdateRegionSelector();
    UpdateFormatSelector();
    UpdateBinningSelector();
    UpdateImageMax();
    UpdateROI();
    UpdatePacketSize();
    UpdatePacketDelay();
    UpdateImageUnits();
    UpdateImageOffsetUnits();
    UpdatePiexl();
    UpdateEmBandWidth();
    // SigFinshed is emitted after every reading signal, so its receiver sees the page fully
    // filled.
    emit SigFinshed();
    m_bBusy = false;
}
