// The "ROI/Bandwidth" page: region of interest, region selector, pixel format, binning and the
// GigE packet size and delay, staged in the page and written only by "Apply"; image and
// bandwidth figures read back by a worker thread.
#ifndef QROISETTINGWIDGET_H
#define QROISETTINGWIDGET_H

#include <QMap>
#include <QStringList>
#include <QWidget>

class ORXCustomDrawRect;
class QGroupBoxEx;
class QLabel;
class QPropertyComboBox;
class QPushButtonEx;
class QPushButtonExColor;
class QROISettingThread;
class QSliderSpinCtrl;
class QSpinBoxEx;

// The accessors below hand out the page's child controls and staged numbers as they are; none
// checks its argument or creates anything.
class QROISettingWidget : public QWidget {
    Q_OBJECT
public:
    explicit QROISettingWidget(QWidget* parent = nullptr);
    ~QROISettingWidget() override;

    void UpdateFeatures();
    void RefreshWidgetInfo();

    // inc v snapped down to a multiple of inc; an increment of 0 or less leaves v as it is.
    static int adaptiveValueByInc(int nValue, int nInc);

    // Indexes both m_pSpin and m_pSpinCaption; kSpins is the count, four, and sizes both arrays,
    // so any new entry goes before kSpins.
    enum Spin { kLeft, kTop, kWidth, kHeight, kSpins };
    // nSpin must lie in [kLeft, kSpins): there is no bounds check, and a box not yet created comes
    // back as nullptr.
    QSpinBoxEx* SpinBox(int nSpin) const { return m_pSpin[nSpin]; }
    ORXCustomDrawRect* Chooser() const { return m_pChooser; }
    QPropertyComboBox* RegionCombo() const { return m_pRegion; }
    QPropertyComboBox* FormatCombo() const { return m_pFormat; }
    QPropertyComboBox* BinningCombo() const { return m_pBinning; }
    QSliderSpinCtrl* PacketSizeCtrl() const { return m_pPacketSize; }
    QSliderSpinCtrl* PacketDelayCtrl() const { return m_pPacketDelay; }
    QPushButtonExColor* ApplyButton() const { return m_pApply; }
    QPushButtonEx* CenterButton() const { return m_pCenter; }
    QPushButtonEx* MaximizeButton() const { return m_pMaximize; }
    QLabel* MaxImageSizeLabel() const { return m_pMaxSizeValue; }
    QLabel* SizeUnitLabel() const { return m_pSizeUnitValue; }
    QLabel* OffsetUnitLabel() const { return m_pOffsetUnitValue; }
    QLabel* ImageSizeLabel() const { return m_pImageSizeValue; }
    QLabel* BandwidthLabel() const { return m_pBandwidthValue; }
    QROISettingThread* Reader() const { return m_pThread; }
    // The staged values are the page's own copies and may differ from the camera until Apply
    // writes them; each starts at 0.
    int StagedLeft() const { return m_nLeft; }
    int StagedTop() const { return m_nTop; }
    int StagedWidth() const { return m_nWidth; }
    int StagedHeight() const { return m_nHeight; }
    int StagedPacketSize() const { return m_nPacketSize; }
    int StagedPacketDelay() const { return m_nPacketDelay; }

signals:
    void SigEnableList(bool bEnable);

public slots:
    // Each selector slot takes the entry index to show and whether its box may be used.
    void UpdateRegionSelector(int nSelector, bool bEnabled);
    void UpdateFormatSelector(int nSelector, bool bEnabled);
    void UpdateBinningSelector(int nSelector, bool bEnabled);
    // The argument order is value, maximum, minimum, increment, enabled: the maximum comes before
    // the minimum, so swapped arguments swap the limits without any error.
    void UpdateROILeft(int nValue, int nMax, int nMin, int nInc, bool bEnable);
    void UpdateROITop(int nValue, int nMax, int nMin, int nInc, bool bEnable);
    void UpdateROIWidth(int nValue, int nMax, int nMin, int nInc, bool bEnable);
    void UpdateROIHeight(int nValue, int nMax, int nMin, int nInc, bool bEnable);
    void UpdatePacketSize(int nValue, int nMax, int nMin, int nInc, bool bEnable);
    void UpdatePacketDelay(int nValue, int nMax, int nMin, int nInc, bool bEnable);
    // Each read-back slot carries a bFailure flag after its figures.
    void UpdateImageSize(int nMaxWidth, int nMaxHeight, bool bFailure);
    void UpdateImageSizeUnits(int nWidthUnit, int nHeightUnit, bool bFailure);
    void UpdateImageOffsetUnits(int nOffsetXUnit, int nOffsetYUnit, bool bFailure);
    void UpdatePixelSize(int nPixelSize, bool bFailure);
    void UpdateEmBandWidth(float fValue, bool bFailure);
    void OnThreadFinshed();

    void LeftChanged(int nValue);
    void TopChanged(int nValue);
    void WidthChanged(int nValue);
    void HeightChanged(int nValue);
    // These take a float, the type QSliderSpinCtrl's SigChanged carries, while the staged
    // m_nPacketSize and m_nPacketDelay are ints.
    void PacketSizeChanged(float fValue);
    void PacketDelayChanged(float fValue);
    // The three combo slots match QPropertyComboBox's SigPropertyChanged(QString, int,
    // QPropertyComboBox*), so the node name and the sending box arrive with the value.
    void PixelFormatChanged(QString strNodeName, int nValue, QPropertyComboBox* pCombo);
    void BiningChanged(QString strNodeName, int nValue, QPropertyComboBox* pCombo);
    void ROISelectorChanged(QString strNodeName, int nValue, QPropertyComboBox* pCombo);
    void OnApply();
    void OnCenterROI();
    void OnMaxImageSize();
    void OnSigDirectDiff();
    // Takes a rectangle as x, y, width and height, the same order as the Spin enum.
    void OnSigUpdateParam(int nX, int nY, int nWidth, int nHeight);

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();
    void DisconnetSlots();
    bool connectOrDisSignal(bool bConnect);
    // Shares its parameter list with the UpdateROI and UpdatePacket slots, with nSpin a Spin
    // index.
    void UpdateSpin(int nSpin, int nValue, int nMax, int nMin, int nInc, bool bEnable);
    // nStaged is taken by reference, so the call can change whichever staged field it is given,
    // such as m_nRegion.
    void SetSelector(QPropertyComboBox* pCombo, int& nStaged, int nValue, bool bEnabled);
    // Stores the value, snapped to the feature's increment, and limits its partner.
    void SpinChanged(int nSpin, int nValue);
    // What Apply's writes were refused, by feature: the last write of a feature decides (OffsetX
    // and OffsetY are written twice, the first time possibly before the size makes room).
    struct Refusals {
        QStringList names;
        QMap<QString, QString> details;
        // Takes the feature's name, the value tried and whether the write took.
        bool Note(const char* pName, long long nValue, bool bWritten);
    };
    // Refusals is passed by reference, so the packet-size write is recorded in the same place as
    // the rest of Apply's writes.
    bool SetPacketSize(float fValue, Refusals& refusals);

    int m_nRegion = 0;
    int m_nFormat = 0;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBinning = 0;
    int m_nPacketSize = 0;
    int m_nPacketDelay = 0;
    int m_nMaxWidth = 0;
    int m_nMaxHeight = 0;

    ORXCustomDrawRect* m_pChooser = nullptr;
    QGroupBoxEx* m_pRoiOption = nullptr;
    QLabel* m_pRegionCaption = nullptr;
    QPropertyComboBox* m_pRegion = nullptr;
    QLabel* m_pFormatCaption = nullptr;
    QPropertyComboBox* m_pFormat = nullptr;
    QGroupBoxEx* m_pRange = nullptr;
    // Both arrays are indexed by Spin and start as nullptr.
    QLabel* m_pSpinCaption[kSpins] = {};
    QSpinBoxEx* m_pSpin[kSpins] = {};
    QPushButtonEx* m_pCenter = nullptr;
    QPushButtonEx* m_pMaximize = nullptr;
    QGroupBoxEx* m_pBinningGroup = nullptr;
    QPropertyComboBox* m_pBinning = nullptr;
    QGroupBoxEx* m_pPacketSizeGroup = nullptr;
    QSliderSpinCtrl* m_pPacketSize = nullptr;
    QGroupBoxEx* m_pPacketDelayGroup = nullptr;
    QSliderSpinCtrl* m_pPacketDelay = nullptr;
    QGroupBoxEx* m_pImageInfo = nullptr;
    QLabel* m_pInfoCaption[9] = {};
    QLabel* m_pMaxSizeValue = nullptr;
    QLabel* m_pSizeUnitValue = nullptr;
    QLabel* m_pOffsetUnitValue = nullptr;
    QLabel* m_pUnfilled[6] = {};
    QGroupBoxEx* m_pBandwidthInfo = nullptr;
    QLabel* m_pImageSizeCaption = nullptr;
    QLabel* m_pImageSizeValue = nullptr;
    QLabel* m_pBandwidthCaption = nullptr;
    QLabel* m_pBandwidthValue = nullptr;
    QPushButtonExColor* m_pApply = nullptr;
    // The worker that reads image and bandwidth figures back; Reader() returns it as is.
    QROISettingThread* m_pThread = nullptr;
};

#endif
