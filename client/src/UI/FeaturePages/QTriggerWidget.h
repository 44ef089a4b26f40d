// The "Triggering" page: trigger and I/O-line selectors, the trigger delay, a software-trigger
// button and a fixed-interval software trigger driven by a page timer.
#ifndef QTRIGGERWIDGET_H
#define QTRIGGERWIDGET_H

#include <QString>
#include <QWidget>

class QCheckBoxEx;
class QGroupBoxEx;
class QLabel;
class QPropertyComboBox;
class QPushButtonExColor;
class QSliderSpinCtrl;
class QSpinBoxEx;
class QTimer;

// Works on whatever camera the gateway holds as current; the only camera it remembers is the one a
// running fixed interval was ticked for.
class QTriggerWidget : public QWidget {
    Q_OBJECT
public:
    explicit QTriggerWidget(QWidget* parent = nullptr);
    ~QTriggerWidget() override;

    void UpdateFeatures();
    void RefreshWidgetInfo();
    // Public, and also called by the destructor; it stops the page timer and deletes it.
    void Release();

    // kBoxes, six, counts the combo boxes and is also the index of the delay group in m_pGroup;
    // this order must match kNodeNames and the slot table in InitSlots.
    enum Box { kTriggerSelector, kTriggerMode, kTriggerSource, kTriggerActivation, kLineSelector, kLineMode, kBoxes };
    // No bounds check: nBox must be below kBoxes.
    QPropertyComboBox* Combo(int nBox) const { return m_pCombo[nBox]; }
    QSliderSpinCtrl* DelayCtrl() const { return m_pDelay; }
    QLabel* MinDelayLabel() const { return m_pMinValue; }
    QLabel* MaxDelayLabel() const { return m_pMaxValue; }
    QPushButtonExColor* SoftwareButton() const { return m_pSoftwareBtn; }
    QCheckBoxEx* FixedIntervalBox() const { return m_pFixedInterval; }
    QSpinBoxEx* IntervalBox() const { return m_pInterval; }
    QTimer* PageTimer() const { return m_pTimer; }
    // The fixed interval's period in milliseconds; always between 1 and the page's maximum of
    // 1,000,000,000.
    unsigned int Period() const { return m_nPeriod; }

protected:
    void changeEvent(QEvent* pEvent) override;

private slots:
    // These return bool, but the signal connections drop the result; false means no gateway or a
    // refused write.
    bool SetSelectorChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbox);
    bool SetModeChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbox);
    bool SetSourceChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbox);
    bool SetTriggerActiveChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbox);
    bool SetLineSelectorChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbox);
    bool SetLineModeChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbox);
    bool SetTrigDelay(float fValue);
    void OnSoftWareBtn();
    void OnCheckAutoTimer(int nState);
    void OnTimerSpinChanged(int nValue);
    void OnTimerSoftwareTrigger();

private:
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();

    bool GetEnum(const char* pName, int& nValue);
    // Each getter names one enumeration node and is handed to UpdateBox as a member pointer.
    bool GetTriggerSelector(int& n) { return GetEnum("TriggerSelector", n); }
    bool GetTriggerMode(int& n) { return GetEnum("TriggerMode", n); }
    bool GetTriggerSource(int& n) { return GetEnum("TriggerSource", n); }
    bool GetTriggerActivation(int& n) { return GetEnum("TriggerActivation", n); }
    bool GetLineSelector(int& n) { return GetEnum("LineSelector", n); }
    bool GetLineMode(int& n) { return GetEnum("LineMode", n); }
    bool GetTriggerDelay(float& fValue, float& fMax, float& fMin);
    bool IsLineModeLocked();
    bool IsSoftWareBtnEnabled();
    void EnableSoftWareBtn(bool bEnable);
    void UpdateCommboxInfo();
    // pGet must be the Get member that belongs to nBox, since the value read is shown in that box.
    void UpdateBox(int nBox, bool (QTriggerWidget::*pGet)(int&));
    void UpdateTriggerSelector();
    void UpdateTriggerModeSelector();
    void UpdateTriggerSourceSelector();
    void UpdateTriggerActSelector();
    void UpdateLineSelector();
    void UpdateLineMode();
    void UpdateTriggerDelay();
    bool WriteEnumAndRefresh(const QString& strNodeName, int nValue);
    void StopFixedInterval();

    // One group per combo, plus the delay section at index kBoxes.
    QGroupBoxEx* m_pGroup[kBoxes + 1] = {};
    QPropertyComboBox* m_pCombo[kBoxes] = {};
    QSliderSpinCtrl* m_pDelay = nullptr;
    QLabel* m_pDelayUnit = nullptr;
    QLabel* m_pMinCaption = nullptr;
    QLabel* m_pMinValue = nullptr;
    QLabel* m_pMaxCaption = nullptr;
    QLabel* m_pMaxValue = nullptr;
    QPushButtonExColor* m_pSoftwareBtn = nullptr;
    QCheckBoxEx* m_pFixedInterval = nullptr;
    QSpinBoxEx* m_pInterval = nullptr;
    QLabel* m_pMsUnit = nullptr;
    QTimer* m_pTimer = nullptr;
    // Starts at 1000 ms, which InitWidget also puts in the interval box without signalling.
    unsigned int m_nPeriod = 1000;
    // The camera the running fixed interval fires at; its ticks never reach another camera.
    long m_lTimerCameraID = -1;
};

#endif
