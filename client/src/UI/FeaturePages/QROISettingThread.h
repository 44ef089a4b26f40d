// Reads everything the ROI/Bandwidth page shows, off the GUI thread, and reports each value by
// a signal, in an order that gives the page the maximum image size before the region.
#ifndef QROISETTINGTHREAD_H
#define QROISETTINGTHREAD_H

#include <QThread>

class QROISettingThread : public QThread {
    Q_OBJECT
public:
    QROISettingThread() = default;
    ~QROISettingThread() override;

    void run() override;

    // The increment of an integer feature from the description; false when it has none.
    bool GetFeatureInc(const char* pName, int& nInc);
    void UpdateRegionSelector();
    void UpdateFormatSelector();
    void UpdateBinningSelector();
    void UpdateImageMax();
    void UpdateROI();
    void UpdatePacketSize();
    void UpdatePacketDelay();
    void UpdateImageUnits();
    void UpdateImageOffsetUnits();
    void UpdatePiexl();
    void UpdateEmBandWidth();

    // Image size in kilobytes and estimated bandwidth in mebibytes per second.
    static int ImageKiloBytes(long long nWidth, long long nHeight, long long nPixelSize);
    static float BandWidth(long long nWidth, long long nHeight, float fFrameRate, long long nPixelSize);

signals:
    void SigRegionSelector(int nSelect, bool bEnabled);
    void SigFormatSelector(int nSelect, bool bEnabled);
    void SigBinningSelector(int nSelect, bool bEnabled);
    void SigROILeft(int nLeftValue, int nLeftValueMax, int nLeftValueMin, int nLeftInc, bool bLeftEnable);
    void SigROITop(int nValue, int nValueMax, int nValueMin, int nInc, bool bEnable);
    void SigROIWidth(int nValue, int nValueMax, int nValueMin, int nInc, bool bEnable);
    void SigROIHeight(int nValue, int nValueMax, int nValueMin, int nInc, bool bEnable);
    void SigPacketSize(int nValue, int nMaxValue, int nMinValue, int nInc, bool bEnable);
    void SigPacketDelay(int nValue, int nMaxValue, int nMinValue, int nInc, bool bEnable);
    void SigImageSize(int nMaxWidth, int nMaxHeight, bool bFailure);
    void SigImageSizeUnits(int nWidthUnit, int nHeightUnit, bool bFailure);
    void SigImageOffsetUnits(int nOffsetXUnit, int nOffsetYUnit, bool bFailure);
    void SigPixelSize(int nPixelSize, bool bFailure);
    void SigEstimatedBandWidth(float fValue, bool bFailure);
    void SigFinshed();

private:
    bool ReadEnum(const char* pName, int& nValue);
    // Value, maximum, minimum and increment (1 when the description has none); true when read.
    bool ReadRange(const char* pName, int& nValue, int& nMax, int& nMin, int& nInc);

    bool m_bBusy = false;
};

#endif
