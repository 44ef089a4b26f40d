// Reads the features of the Image Display page, group by group, and reports every value by a
// signal. The page runs it on its own thread, or calls one group at once on the GUI thread.
#ifndef QIMAGEDISPLAYTHREAD_H
#define QIMAGEDISPLAYTHREAD_H

#include <QThread>

// Emits results from whichever thread runs the reads; under Qt's automatic connection type,
// receivers that live in another thread get them queued.
class QImageDisplayThread : public QThread {
    Q_OBJECT
public:
    QImageDisplayThread() = default;
    ~QImageDisplayThread() override;

    // Set before start(); run checks it once, and 0 selects a full read while any other value
    // reads AOI alone.
    void SetThreadInfo(int nMode) { m_nMode = nMode; }
    int ThreadInfo() const { return m_nMode; }
    // Clears m_bBusy through ExitThread on its way out.
    void run() override;

    // These are public so the page can call one group directly; they then emit on the calling
    // thread and do not check m_bBusy.
    void UpdateFrameRate();
    void UpdateExposure();
    void UpdateGain();
    void UpdateGamma();
    void UpdateBrightness();
    void UpdateSharpness();
    void UpdateHue();
    void UpdateSaturation();
    void UpdateWb();
    void UpdateAOI();
    // Clears m_bBusy and emits SigFinishedThread.
    void ExitThread();

signals:
    // Visbled signals report support, Enabled signals report whether values may be edited, and
    // Update signals carry value, maximum and minimum in that order.
    void SigVisbledFrameRateCtrls(bool bFlage);
    void SigUpdateFrameRate(float fValue, float fValueMax, float fValueMin);
    void SigUpdateResultFrameRate(float fValue);
    void SigEnabledFrameRateCtrls(bool bFlage);
    void SigVisbledExposureCtrls(bool bFlage);
    void SigUpdateExposure(float fValue, float fValueMax, float fValueMin);
    void SigVisbledExposureCommbox(bool bFlage);
    // Emitted only when "ExposureMode" can be read.
    void SigUpdateExposureMode(int nSelect);
    void SigUpdateExposureSelector(int nSelect);
    void SigEnabledExposureCtrls(bool bFlage);
    void SigVisbledGainCtrls(bool bFlage);
    void SigUpdateGain(float fValue, float fValueMax, float fValueMin);
    void SigVisbledGainCommbox(bool bFlage);
    void SigUpdateGainSelector(int nSelect);
    void SigEnabledGainCtrls(bool bFlage);
    void SigVisbledGammaCtrls(bool bFlage);
    void SigUpdateGamma(float fValue, float fValueMax, float fValueMin);
    void SigEnabledGammaCtrls(bool bFlage);
    void SigVisbledGammaCommbox(bool bFlage);
    void SigUpdateGammaSelector(int nSelect);
    void SigVisbledBrightnessCtrls(bool bFlage);
    void SigUpdateBrightness(int nValue, int nValueMax, int nValueMin);
    void SigVisbledSharpnessCtrls(bool bFlage);
    void SigUpdateSharpness(int nValue, int nValueMax, int nValueMin);
    void SigEnabledSharpnessCtrls(bool bFlage);
    void SigVisbledHueCtrls(bool bFlage);
    void SigUpdateHue(int nValue, int nValueMax, int nValueMin);
    void SigEnabledHueCtrls(bool bFlage);
    void SigVisbledSaturationCtrls(bool bFlage);
    void SigUpdateSaturation(int nValue, int nValueMax, int nValueMin);
    void SigEnabledSaturationCtrls(bool bFlage);
    void SigVisbledWbCtrls(bool bFlage);
    // Carries the raw "BalanceWhiteAuto" value.
    void SigUpdateWbSelector(int nSelect);
    void SigEnabledWbRedCtrls(bool bFlage);
    void SigEnabledWbGreenCtrls(bool bFlage);
    void SigEnabledWbBlueCtrls(bool bFlage);
    void SigUpdateWbRed(int nValue, int nValueMax, int nValueMin);
    void SigUpdateWbGreen(int nValue, int nValueMax, int nValueMin);
    void SigUpdateWbBlue(int nValue, int nValueMax, int nValueMin);
    void SigVisbledAOICtrls(bool bFlage);
    void SigAOIUsageIntensityVisible(bool bVisible);
    void SigAOIUsageIntensityEnable(bool bEnable);
    void SigUpdateAOIUsageIntensity(int nValue);
    void SigAOIUsageWBVisible(bool bVisible);
    void SigAOIUsageWBEnable(bool bEnable);
    void SigUpdateAOIUsageWB(int nValue);
    // Emitted before the selector and the four region signals, and only when both maxima were
    // read.
    void SigAOIMaxWidthHeight(int nMaxWidth, int nMaxHeight);
    void SigUpdateAOISelector(int nSelect);
    // The fourth argument is the increment read by GetPincNode.
    void SigUpdateAOIWidth(int nValue, int nValueMax, int nValueMin, int nInc);
    void SigUpdateAOIOffsetX(int nValue, int nValueMax, int nValueMin, int nInc);
    void SigUpdateAOIHeight(int nValue, int nValueMax, int nValueMin, int nInc);
    void SigUpdateAOIOffsetY(int nValue, int nValueMax, int nValueMin, int nInc);
    // Emitted only by ExitThread.
    void SigFinishedThread();

private:
    // Each reader returns false when the singleton is missing or the read fails.
    bool Supported(const char* pName);
    bool EnableRule(const char* pName);
    bool ReadFloat(const char* pName, float& fValue, float& fMax, float& fMin);
    bool ReadInt(const char* pName, int& nValue, int& nMax, int& nMin);
    bool ReadEnum(const char* pName, int& nValue);
    // Shows a feature's controls only where the camera has it and hands them its value and range
    // (T float or int); false when the feature is missing or unreadable.
    template <class T>
    bool ShowRanged(const char* pName, void (QImageDisplayThread::*pVisible)(bool),
                    void (QImageDisplayThread::*pUpdate)(T, T, T));
    // One of sharpness, hue and saturation.
    void UpdateIntGroup(const char* pName, const char* pEnable, void (QImageDisplayThread::*pVisible)(bool),
                        void (QImageDisplayThread::*pUpdate)(int, int, int),
                        void (QImageDisplayThread::*pEnabled)(bool));
    // Reports an AOI usage flag: visibility from support, then enabled and value from lock state
    // and the read.
    void ReadAOIUsage(const char* pName, void (QImageDisplayThread::*pVisible)(bool),
                      void (QImageDisplayThread::*pEnable)(bool), void (QImageDisplayThread::*pUpdate)(int));

    // True while run reads; blocks a second run.
    bool m_bBusy = false;
    // Mode for run; 0 means every group.
    int m_nMode = 0;
};

#endif
