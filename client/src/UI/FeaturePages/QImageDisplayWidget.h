// The "Image Display" page: frame rate, exposure, gain, gamma, brightness, sharpness, hue,
// saturation and white balance ("Basic"), the auto-function region ("AOI") and the Bayer
// interpolation ("Bayer"). Reads run on QImageDisplayThread; writes go out at once.
#ifndef QIMAGEDISPLAYWIDGET_H
#define QIMAGEDISPLAYWIDGET_H

#include <QWidget>

class ORXCustomDrawRect;
class QCheckBoxEx;
class QComboBoxEx;
class QGridLayout;
class QGroupBoxEx;
class QImageDisplayThread;
class QLabel;
class QPropertyComboBox;
class QSliderSpinCtrl;
class QTabWidget;
class QTimer;

class QImageDisplayWidget : public QWidget {
    Q_OBJECT
public:
    // Owns a QImageDisplayThread through m_pReader; the Update*, SetVisable* and Enabled* slots
    // receive what it reads, and the Set* slots send user edits back to the camera.
    explicit QImageDisplayWidget(QWidget* parent = nullptr);
    ~QImageDisplayWidget() override;

    void UpdateFeatures();
    void PageOut();
    // Has an empty inline body, so calling it before a camera switch changes nothing on this page.
    void doBeforeChangeCamera() {}
    void RefreshWidgetInfo();

    // v snapped down to a multiple of inc; an increment of 0 or less leaves v as it is.
    static int adaptiveValueByInc(int nValue, int nInc);

    // Rows of the "Basic" tab.
    enum Row { kFrameRate, kExposure, kGain, kGamma, kBrightness, kSharpness, kHue, kSaturation, kRows };
    // Indexes the three white-balance arrays m_pWbCaption, m_pWbSlider and m_pWbValue; kChannels
    // is their length.
    enum Channel { kRed, kGreen, kBlue, kChannels };
    // Indexes m_pAoiCaption, m_pAoiSlider and m_nAoi; kAois is their length.
    enum Aoi { kAoiWidth, kAoiHeight, kAoiOffsetX, kAoiOffsetY, kAois };
    // None of the accessors checks its index, so nRow must be in 0..kRows-1, nChannel in
    // 0..kChannels-1 and nAoi in 0..kAois-1.
    QSliderSpinCtrl* RowSlider(int nRow) const { return m_pSlider[nRow]; }
    QLabel* RowCaption(int nRow) const { return m_pCaption[nRow]; }
    QLabel* RowValue(int nRow) const { return m_pValue[nRow]; }
    QCheckBoxEx* RowSwitch(int nRow) const { return m_pSwitch[nRow]; }
    QPropertyComboBox* RowCombo(int nRow) const { return m_pCombo[nRow]; }
    QSliderSpinCtrl* WbSlider(int nChannel) const { return m_pWbSlider[nChannel]; }
    QPropertyComboBox* WbAutoCombo() const { return m_pWbAuto; }
    QGroupBoxEx* WbGroup() const { return m_pWbGroup; }
    QSliderSpinCtrl* AoiSlider(int nAoi) const { return m_pAoiSlider[nAoi]; }
    QPropertyComboBox* AoiSelectorCombo() const { return m_pAoiSelector; }
    QCheckBoxEx* AoiUsageIntensity() const { return m_pAoiIntensity; }
    QCheckBoxEx* AoiUsageWb() const { return m_pAoiWb; }
    ORXCustomDrawRect* Chooser() const { return m_pChooser; }
    QComboBoxEx* InterpolationCombo() const { return m_pInterpolation; }
    QTabWidget* Tabs() const { return m_pTabs; }
    QWidget* AoiPage() const { return m_pAoiPage; }
    QTimer* RefreshTimer() const { return m_pTimer; }
    QImageDisplayThread* Reader() const { return m_pReader; }
    // Reports m_bRefreshPending.
    bool RefreshPending() const { return m_bRefreshPending; }

signals:
    // Carries a single bool that asks listeners to enable or disable their lists.
    void SigEnableList(bool bEnable);

public slots:
    void UpdateFrameRate(float fValue, float fMax, float fMin);
    void UpdateResultFrameRate(float fValue);
    void SetVisableFrameRateCtrls(bool bVisible);
    void EnabledFrameRateCtrls(bool bEnable);
    void UpdateExposure(float fValue, float fMax, float fMin);
    void SetVisableExposureCtrls(bool bVisible);
    void SetVisableExposureCommbox(bool bVisible);
    void UpdateExposureMode(int nMode);
    void UpdateExposureSelector(int nSelect);
    void EnabledExposureCtrls(bool bEnable);
    void UpdateGain(float fValue, float fMax, float fMin);
    void SetVisableGainCtrls(bool bVisible);
    void SetVisableGainCommbox(bool bVisible);
    void UpdateGainSelector(int nSelect);
    void EnabledGainCtrls(bool bEnable);
    void UpdateGamma(float fValue, float fMax, float fMin);
    void SetVisableGamma(bool bVisible);
    void SetVisableGammaCommbox(bool bVisible);
    void UpdateGammaSelector(int nSelect);
    void EnabledGammaCtrls(bool bEnable);
    void UpdateBrightness(int nValue, int nMax, int nMin);
    void SetVisableBrightnessCtrls(bool bVisible);
    void UpdateSharpness(int nValue, int nMax, int nMin);
    void SetVisableSharpnessCtrls(bool bVisible);
    void EnabledSharpnessCtrls(bool bEnable);
    void UpdateHue(int nValue, int nMax, int nMin);
    void SetVisableHueCtrls(bool bVisible);
    void EnabledHueCtrls(bool bEnable);
    void UpdateSaturation(int nValue, int nMax, int nMin);
    void SetVisableSaturationCtrls(bool bVisible);
    void EnabledSaturationCtrls(bool bEnable);
    void SetVisbleWbCtrls(bool bVisible);
    void UpdateWbSelector(int nSelect);
    void UpdateWbRed(int nValue, int nMax, int nMin);
    void UpdateWbGreen(int nValue, int nMax, int nMin);
    void UpdateWbBlue(int nValue, int nMax, int nMin);
    void EnabledWbRedCtrls(bool bEnable);
    void EnabledWbGreenCtrls(bool bEnable);
    void EnabledWbBlueCtrls(bool bEnable);
    void SetVisbledAOICtrls(bool bVisible);
    // Takes the largest width and height the AOI may use, in that order.
    void GetAOIMaxWidthHeight(int nMaxWidth, int nMaxHeight);
    void UpdateAOISelector(int nSelect);
    void UpdateAOIUsageIntensity(int nValue);
    void UpdateAOIUsageWB(int nValue);
    void SetAOIUsageIntensityVisiable(bool bVisible);
    void SetAOIUsageWBVisiable(bool bVisible);
    void EnabledAOIUsageIntensity(bool bEnable);
    void EnabledAOIUsageWB(bool bEnable);
    // Adds nInc to the usual value, maximum and minimum, so the AOI controls can keep to the
    // camera's step size.
    void UpdateAOIWidth(int nValue, int nMax, int nMin, int nInc);
    void UpdateAOIHeight(int nValue, int nMax, int nMin, int nInc);
    void UpdateAOIOffsetX(int nValue, int nMax, int nMin, int nInc);
    void UpdateAOIOffsetY(int nValue, int nMax, int nMin, int nInc);
    void OnFinishThread();

    void SetFrameRate(float fValue);
    void SetFrameRateControlEnable(int nState);
    void SetExposure(float fValue);
    void SetGain(float fValue);
    void SetGamma(float fValue);
    // Brightness, sharpness, hue, saturation, white balance and AOI are received as ints but
    // written back from floats, so callers must round before these slots see the value.
    void SetBrightness(float fValue);
    void SetSharpness(float fValue);
    void SetSharpnessEnable(int nState);
    void SetHue(float fValue);
    void SetHueEnable(int nState);
    void SetSaturation(float fValue);
    void SetSaturationEnable(int nState);
    void SetWbRed(float fValue);
    void SetWbGreen(float fValue);
    void SetWbBlue(float fValue);
    // Each selector slot carries the node name, the chosen value and the combo box that changed,
    // so one handler shape serves every property combo.
    void SetExposureSelector(QString strNodeName, int nValue, QPropertyComboBox* pCombo);
    void SetGainSelector(QString strNodeName, int nValue, QPropertyComboBox* pCombo);
    void SetGammaSelector(QString strNodeName, int nValue, QPropertyComboBox* pCombo);
    void SetWBAutoSelector(QString strNodeName, int nValue, QPropertyComboBox* pCombo);
    void SetAOISelector(QString strNodeName, int nValue, QPropertyComboBox* pCombo);
    void SetAOIUsageIntensity(int nState);
    void SetAOIUsageWB(int nState);
    void SetAOIWitdh(float fValue);
    void SetAOIHeight(float fValue);
    void SetAOIOffsetX(float fValue);
    void SetAOIOffsetY(float fValue);
    void OnInterpolationChanged(int nIndex);
    void OnRefreshStatus();
    void OnTabChanged(int nIndex);
    void OnSigDirectDiff();

protected:
    // Overrides with an empty body, so hiding the page adds no work of its own.
    void hideEvent(QHideEvent*) override {}
    // The header declares this override next to RefreshWidgetInfo, the method that re-translates
    // the page's texts.
    void changeEvent(QEvent* pEvent) override;

private:
    // Like the other pages' InitWidget, returns bool so that a failing setup step can stop the
    // ones after it.
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool ConnectReader();
    bool InitLayout();
    bool UpdateCommboxInfo();
    void UpdateBayerTab();

    // Works on the arrays for one Row; bLabel chooses whether the value label is filled as well.
    void ShowFloat(int nRow, float fValue, float fMax, float fMin, bool bLabel);
    // Takes the slider and label directly instead of a row index, so the same code can serve
    // controls outside the Row arrays.
    void ShowInt(QSliderSpinCtrl* pSlider, QLabel* pLabel, int nValue, int nMax, int nMin);
    void ShowRow(int nRow, bool bVisible);
    void EnableRow(int nRow, bool bEnable);
    void ShowSelection(QPropertyComboBox* pCombo, int nValue);
    void SwitchFeedback(int nRow, bool bEnable);
    void WriteFloat(const char* pName, float fValue);
    void WriteInt(const char* pName, float fValue);
    // Unlike WriteFloat and WriteInt, reports success, so a caller can restore the checkbox when a
    // write fails.
    bool WriteSwitch(const char* pName, int nState);
    // Writes a selector, then reads its group again and marks the page for a refresh.
    void WriteSelector(const QString& strNodeName, int nValue, void (QImageDisplayThread::*pReread)());
    void SetWbRatio(int nChannel, float fValue);
    void EnableWbChannel(int nChannel, bool bEnable);
    void ShowWb(int nChannel, int nValue, int nMax, int nMin);
    void ShowAoi(int nAoi, int nValue, int nMax, int nMin, int nInc);
    void WriteAoi(int nAoi, float fValue);
    void SetAOIUsage(const char* pName, int nState);

    QTabWidget* m_pTabs = nullptr;
    QWidget* m_pBasicPage = nullptr;
    QWidget* m_pAoiPage = nullptr;
    QWidget* m_pBayerPage = nullptr;

    // The five arrays are parallel and indexed by Row; each starts as all null pointers.
    QLabel* m_pCaption[kRows] = {};
    QSliderSpinCtrl* m_pSlider[kRows] = {};
    QLabel* m_pValue[kRows] = {};
    QCheckBoxEx* m_pSwitch[kRows] = {};
    QPropertyComboBox* m_pCombo[kRows] = {};

    // The white-balance group and its arrays, indexed by Channel.
    QGroupBoxEx* m_pWbGroup = nullptr;
    QLabel* m_pWbCaption[kChannels] = {};
    QSliderSpinCtrl* m_pWbSlider[kChannels] = {};
    QLabel* m_pWbValue[kChannels] = {};
    QPropertyComboBox* m_pWbAuto = nullptr;

    // The custom-drawn rectangle shown on the AOI tab.
    ORXCustomDrawRect* m_pChooser = nullptr;
    QLabel* m_pAoiOptionCaption = nullptr;
    QPropertyComboBox* m_pAoiSelector = nullptr;
    QCheckBoxEx* m_pAoiIntensity = nullptr;
    QCheckBoxEx* m_pAoiWb = nullptr;
    QGroupBoxEx* m_pAoiGroup = nullptr;
    QLabel* m_pAoiCaption[kAois] = {};
    QSliderSpinCtrl* m_pAoiSlider[kAois] = {};

    QLabel* m_pInterpolationCaption = nullptr;
    QComboBoxEx* m_pInterpolation = nullptr;

    // The thread that performs reads; the Update* slots receive its results.
    QImageDisplayThread* m_pReader = nullptr;
    QTimer* m_pTimer = nullptr;
    // Set when a selector write asks for the page to be refreshed; it starts false.
    bool m_bRefreshPending = false;
    // The AOI limits from GetAOIMaxWidthHeight; both start at 0.
    int m_nMaxWidth = 0;
    int m_nMaxHeight = 0;
    // One int per Aoi entry, zero-initialised.
    int m_nAoi[kAois] = {};
};

#endif
