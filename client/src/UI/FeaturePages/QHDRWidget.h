// The "High Dynamic Range" page: HDR on and off, and a gain and a shutter for each of the four
// HDR images, which "HDRSelector" addresses.
#ifndef QHDRWIDGET_H
#define QHDRWIDGET_H

#include <QWidget>

class QGroupBoxEx;
class QLabel;
class QSliderSpinCtrl;

class QHDRWidget : public QWidget {
    Q_OBJECT
public:
    explicit QHDRWidget(QWidget* parent = nullptr);
    ~QHDRWidget() override;

    void UpdateFeatures();
    void RefreshWidgetInfo();

    // Sizes every per-image array below; image indices 0..3 are also the values written to
    // "HDRSelector".
    static constexpr int kImages = 4;
    // The checkable box whose toggled signal drives SetHDREnable; it also contains every per-image
    // control.
    QGroupBoxEx* EnableBox() const { return m_pEnable; }
    // nImage must lie in 0..kImages-1.
    QSliderSpinCtrl* GainCtrl(int nImage) const { return m_pGain[nImage]; }
    QSliderSpinCtrl* ShutterCtrl(int nImage) const { return m_pShutter[nImage]; }

protected:
    void changeEvent(QEvent* pEvent) override;

private slots:
    // When a signal invokes these slots, Qt ignores the returned bool.
    bool SetHDREnable(bool bFlage);
    // Slots numbered 1..4 forward to image indices 0..3.
    bool SetHDR1Gain(float fValue) { return SetGain(0, fValue); }
    bool SetHDR1Shuter(float fValue) { return SetShutter(0, fValue); }
    bool SetHDR2Gain(float fValue) { return SetGain(1, fValue); }
    bool SetHDR2Shuter(float fValue) { return SetShutter(1, fValue); }
    bool SetHDR3Gain(float fValue) { return SetGain(2, fValue); }
    bool SetHDR3Shuter(float fValue) { return SetShutter(2, fValue); }
    bool SetHDR4Gain(float fValue) { return SetGain(3, fValue); }
    bool SetHDR4Shuter(float fValue) { return SetShutter(3, fValue); }

private:
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();

    bool IsHdrSupport();
    bool IsHdrLocked();
    // 1 on, 0 off, -1 when the camera could not be read.
    int ReadHDREnable();
    bool IsHDRGainSupport();
    bool IsHDRShuterSupport();
    void UpdateControlVisible();
    bool SetHDRSelector(long long nImage);
    bool GetGain(int nImage, float& fValue, float& fMax, float& fMin);
    bool GetShutter(int nImage, long long& nValue, long long& nMax, long long& nMin);
    void EnabledGainCtrl(int nImage, bool bEnable);
    void EnabledShuterCtrl(int nImage, bool bEnable);
    void EnabledHDR(bool bEnable);
    void UpdateHDR(int nImage);
    bool SetGain(int nImage, float fValue);
    bool SetShutter(int nImage, float fValue);

    QGroupBoxEx* m_pEnable = nullptr;
    // The arrays are indexed by image and filled by CreatCtrls; they stay null until then, which
    // RefreshWidgetInfo checks.
    QLabel* m_pHeading[kImages] = {};
    QLabel* m_pGainCaption[kImages] = {};
    QLabel* m_pShutterCaption[kImages] = {};
    QSliderSpinCtrl* m_pGain[kImages] = {};
    QSliderSpinCtrl* m_pShutter[kImages] = {};
};

#endif
