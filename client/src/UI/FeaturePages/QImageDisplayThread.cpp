/*
 * Implements a QThread that reads the Image Display page's camera features through the
 * QClassfiedFeatureManager singleton and reports each one by signal. For each group it emits
 * visibility first, then value and range, then editability. In mode 0, run reads every group and
 * then the AOI group; in any other mode it reads only AOI. m_bBusy keeps a second run out while
 * one is busy, and ExitThread clears it and emits SigFinishedThread. Reading white balance changes
 * camera state for a time: it may switch auto off, steps the channel selector, then restores auto.
 */
#include "QImageDisplayThread.h"

#include <type_traits>

#include "QClassfiedFeatureManager.h"

// run starts no event loop, so quit has nothing to stop; wait blocks until any running run
// returns, so the object is not destroyed in the middle of a read.
QImageDisplayThread::~QImageDisplayThread() {
    quit();
    wait();
}

bool QImageDisplayThread::Supported(const char* pName) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->IsFeatureSupport(pName);
}

bool QImageDisplayThread::EnableRule(const char* pName) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    int value = 0;
    // A failed read counts as disabled, and only a value of exactly 1 counts as enabled.
    return pGateway && pGateway->GetBooleanNodePropertyValue(pName, &value) && value == 1;
}

bool QImageDisplayThread::ReadFloat(const char* pName, float& fValue, float& fMax, float& fMin) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->GetFloatNodePropertyValue(pName, &fValue, &fMax, &fMin);
}

bool QImageDisplayThread::ReadInt(const char* pName, int& nValue, int& nMax, int& nMin) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    long long value = 0, max = 0, min = 0;
    if (!pGateway || !pGateway->GetIntegerNodePropertyValue(pName, &value, &max, &min)) return false;
    // The outputs are written only after a successful read; on failure they keep the caller's
    // values.
    nValue = static_cast<int>(value);
    nMax = static_cast<int>(max);
    nMin = static_cast<int>(min);
    return true;
}

bool QImageDisplayThread::ReadEnum(const char* pName, int& nValue) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->GetEnumerationNodePropertyValue(pName, &nValue);
}

template <class T>
bool QImageDisplayThread::ShowRanged(const char* pName, void (QImageDisplayThread::*pVisible)(bool),
                                     void (QImageDisplayThread::*pUpdate)(T, T, T)) {
    // Visibility is emitted before the value is read, so a supported but unreadable feature keeps
    // its controls shown with their previous values.
    const bool supported = Supported(pName);
    (this->*pVisible)(supported);
    if (!supported) return false;
    T value = 0, max = 0, min = 0;
    bool read = false;
    // if constexpr instantiates only the matching reader; a plain if would also compile the
    // ReadInt call with float references and fail.
    if constexpr (std::is_same_v<T, float>)
        read = ReadFloat(pName, value, max, min);
    else
        read = ReadInt(pName, value, max, min);
    if (!read) return false;
    (this->*pUpdate)(value, max, min);
    return true;
}

void QImageDisplayThread::run() {
    // A second run while one is busy returns at once and emits no SigFinishedThread.
    if (m_bBusy) return;
    m_bBusy = true;
    // Only mode 0 reads every group; any other mode updates AOI alone.
    if (m_nMode == 0) {
        UpdateFrameRate();
        UpdateExposure();
        UpdateGain();
        UpdateGamma();
        UpdateBrightness();
        UpdateSharpness();
        UpdateHue();
        UpdateSaturation();
        UpdateWb();
    }
    UpdateAOI();
    ExitThread();
}

void QImageDisplayThread::ExitThread() {
    // The flag is cleared before the signal, so a receiver that reacts to SigFinishedThread can
    // start another run.
    m_bBusy = false;
    emit SigFinishedThread();
}

void QImageDisplayThread::UpdateFrameRate() {
    if (!ShowRanged<float>("AcquisitionFrameRate", &QImageDisplayThread::SigVisbledFrameRateCtrls,
                           &QImageDisplayThread::SigUpdateFrameRate))
        return;
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    float resulting = 0;
    if (pGateway && pGateway->GetFloatNodePropertyValue("ResultingFrameRate", &resulting))
        emit SigUpdateResultFrameRate(resulting);
    // The switch shows the camera's state whether or not the camera reports a resulting rate.
    emit SigEnabledFrameRateCtrls(EnableRule("AcquisitionFrameRateEnable"));
}

void QImageDisplayThread::UpdateExposure() {
    if (!ShowRanged<float>("ExposureTime", &QImageDisplayThread::SigVisbledExposureCtrls,
                           &QImageDisplayThread::SigUpdateExposure))
        return;
    // Without "ExposureAuto" the combobox is hidden and no enabled state is emitted for the
    // exposure controls.
    if (!Supported("ExposureAuto")) {
        emit SigVisbledExposureCommbox(false);
        return;
    }
    emit SigVisbledExposureCommbox(true);
    // A camera without "ExposureMode" still locks its manual exposure while auto runs.
    int mode = 0;
    if (ReadEnum("ExposureMode", mode)) emit SigUpdateExposureMode(mode);
    int autoValue = 0;
    if (!ReadEnum("ExposureAuto", autoValue)) return;
    emit SigUpdateExposureSelector(autoValue);
    // Manual exposure is editable only when the auto value is 0; any other value disables it.
    emit SigEnabledExposureCtrls(autoValue == 0);
}

void QImageDisplayThread::UpdateGain() {
    if (!ShowRanged<float>("Gain", &QImageDisplayThread::SigVisbledGainCtrls, &QImageDisplayThread::SigUpdateGain))
        return;
    if (!Supported("GainAuto")) {
        emit SigVisbledGainCommbox(false);
        return;
    }
    emit SigVisbledGainCommbox(true);
    int autoValue = 0;
    if (!ReadEnum("GainAuto", autoValue)) return;
    emit SigUpdateGainSelector(autoValue);
    emit SigEnabledGainCtrls(autoValue == 0);
}

void QImageDisplayThread::UpdateGamma() {
    if (!ShowRanged<float>("Gamma", &QImageDisplayThread::SigVisbledGammaCtrls, &QImageDisplayThread::SigUpdateGamma))
        return;
    // This first enabled state can be overridden below: a selector of 2 emits false, which
    // supersedes it.
    emit SigEnabledGammaCtrls(EnableRule("GammaEnable"));
    if (!Supported("GammaSelector")) {
        emit SigVisbledGammaCommbox(false);
        return;
    }
    emit SigVisbledGammaCommbox(true);
    int selector = 0;
    if (!ReadEnum("GammaSelector", selector)) return;
    emit SigUpdateGammaSelector(selector);
    if (selector == 2) emit SigEnabledGammaCtrls(false);
}

void QImageDisplayThread::UpdateBrightness() {
    // Brightness has no enable switch and no auto mode, so only visibility and value are reported.
    ShowRanged<int>("Brightness", &QImageDisplayThread::SigVisbledBrightnessCtrls,
                    &QImageDisplayThread::SigUpdateBrightness);
}

void QImageDisplayThread::UpdateIntGroup(const char* pName, const char* pEnable,
                                         void (QImageDisplayThread::*pVisible)(bool),
                                         void (QImageDisplayThread::*pUpdate)(int, int, int),
                                         void (QImageDisplayThread::*pEnabled)(bool)) {
    // The enabled state is emitted only when the feature was shown and read successfully.
    if (ShowRanged<int>(pName, pVisible, pUpdate)) (this->*pEnabled)(EnableRule(pEnable));
}

void QImageDisplayThread::UpdateSharpness() {
    UpdateIntGroup("Sharpness", "SharpnessEnable", &QImageDisplayThread::SigVisbledSharpnessCtrls,
                   &QImageDisplayThread::SigUpdateSharpness, &QImageDisplayThread::SigEnabledSharpnessCtrls);
}

void QImageDisplayThread::UpdateHue() {
    UpdateIntGroup("Hue", "HueEnable", &QImageDisplayThread::SigVisbledHueCtrls, &QImageDisplayThread::SigUpdateHue,
                   &QImageDisplayThread::SigEnabledHueCtrls);
}

void QImageDisplayThread::UpdateSaturation() {
    UpdateIntGroup("Saturation", "SaturationEnable", &QImageDisplayThread::SigVisbledSaturationCtrls,
                   &QImageDisplayThread::SigUpdateSaturation, &QImageDisplayThread::SigEnabledSaturationCtrls);
}

void QImageDisplayThread::UpdateWb() {
    const bool supported = Supported("BalanceRatioSelector");
    emit SigVisbledWbCtrls(supported);
    if (!supported) return;
    int autoValue = 0;
    if (!ReadEnum("BalanceWhiteAuto", autoValue)) return;
    emit SigUpdateWbSelector(autoValue);
    emit SigEnabledWbRedCtrls(autoValue == 0);
    emit SigEnabledWbGreenCtrls(autoValue == 0);
    emit SigEnabledWbBlueCtrls(autoValue == 0);

    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // For auto values 1 and 2, auto is set to 0 while the ratios are read and written back
    // afterwards; the restore runs even when the loop breaks early. Supported succeeded above, so
    // Instance() was non-null.
    const bool wrap = autoValue == 1 || autoValue == 2;
    if (wrap) pGateway->SetEnumerationNodePropertyValue("BalanceWhiteAuto", 0);
    void (QImageDisplayThread::*const channels[3])(int, int, int) = {
        &QImageDisplayThread::SigUpdateWbRed, &QImageDisplayThread::SigUpdateWbGreen,
        &QImageDisplayThread::SigUpdateWbBlue};
    for (int channel = 0; channel < 3; ++channel) {
        // Channels 0, 1 and 2 feed the red, green and blue signals in that order; a failed select
        // or read skips every remaining channel.
        if (!pGateway->SetEnumerationNodePropertyValue("BalanceRatioSelector", channel)) break;
        int value = 0, max = 0, min = 0;
        if (!ReadInt("BalanceRatio", value, max, min)) break;
        (this->*channels[channel])(value, max, min);
    }
    if (wrap) pGateway->SetEnumerationNodePropertyValue("BalanceWhiteAuto", autoValue);
}

void QImageDisplayThread::ReadAOIUsage(const char* pName, void (QImageDisplayThread::*pVisible)(bool),
                                       void (QImageDisplayThread::*pEnable)(bool),
                                       void (QImageDisplayThread::*pUpdate)(int)) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    (this->*pVisible)(Supported(pName));
    int value = 0;
    bool enabled = false;
    if (pGateway && !pGateway->IsFeatureLocked(pName)) {
        int read = 0;
        // A locked or unreadable feature is reported as disabled with value 0.
        enabled = pGateway->GetBooleanNodePropertyValue(pName, &read);
        if (enabled) value = read;
    }
    (this->*pEnable)(enabled);
    (this->*pUpdate)(value);
}

void QImageDisplayThread::UpdateAOI() {
    const bool supported = Supported("AutoFunctionAOISelector");
    emit SigVisbledAOICtrls(supported);
    if (!supported) return;
    ReadAOIUsage("AutoFunctionAOIUsageIntensity", &QImageDisplayThread::SigAOIUsageIntensityVisible,
                 &QImageDisplayThread::SigAOIUsageIntensityEnable, &QImageDisplayThread::SigUpdateAOIUsageIntensity);
    ReadAOIUsage("AutoFunctionAOIUsageWhiteBalance", &QImageDisplayThread::SigAOIUsageWBVisible,
                 &QImageDisplayThread::SigAOIUsageWBEnable, &QImageDisplayThread::SigUpdateAOIUsageWB);
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    long long maxWidth = 0, maxHeight = 0;
    // Both maxima must be readable before any selector or region value is reported.
    if (!pGateway->GetIntegerNodePropertyValue("WidthMax", &maxWidth) ||
        !pGateway->GetIntegerNodePropertyValue("HeightMax", &maxHeight))
        return;
    emit SigAOIMaxWidthHeight(static_cast<int>(maxWidth), static_cast<int>(maxHeight));
    int selector = 0;
    if (!ReadEnum("AutoFunctionAOISelector", selector)) return;
    emit SigUpdateAOISelector(selector);
    // Names and signals are paired by index: width, offset X, height, offset Y.
    const char* const names[4] = {"AutoFunctionAOIWidth", "AutoFunctionAOIOffsetX", "AutoFunctionAOIHeight",
                                  "AutoFunctionAOIOffsetY"};
    void (QImageDisplayThread::*const signals_[4])(int, int, int, int) = {
        &QImageDisplayThread::SigUpdateAOIWidth, &QImageDisplayThread::SigUpdateAOIOffsetX,
        &QImageDisplayThread::SigUpdateAOIHeight, &QImageDisplayThread::SigUpdateAOIOffsetY};
    for (int i = 0; i < 4; ++i) {
        int value = 0, max = 0, min = 0, inc = 0;
        // Any failure stops the rest; a failure on offset X leaves only width reported.
        if (!ReadInt(names[i], value, max, min) || !pGateway->GetPincNode(names[i], inc)) return;
        (this->*signals_[i])(value, max, min, inc);
    }
}
