#pragma once
#include <QWidget>

#include "QValueText.h"

class QSliderEx;
class QSpinBoxEx;
class QPropertyLineEdit;
class QHBoxLayout;

// Slider beside a value field for an integer feature; reports once per finished gesture. The
// slider's positions are the values themselves where the range fits a slider (32 bits); a wider
// range (an unsigned 32-bit mask, a 64-bit feature) is spread over the slider in equal steps on
// the increment's grid, and the field still takes and shows every value of it.
class QIntegerParamSetCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit QIntegerParamSetCtrl(QWidget* parent = nullptr);
    ~QIntegerParamSetCtrl() override;

    void SetNodeName(QString strNodeName);
    // What a typed value kept otherwise is logged under, when not the node name, and as what.
    void SetValueName(const QString& strName, QValueText::Outcome eOutcome = QValueText::Written);
    void SetRange(long long nMin, long long nMax);
    void SetValue(long long nValue);
    long long GetValue();
    void SetInc(long long nInc);

    QSliderEx* Slider() const { return m_pSlider; }
    QPropertyLineEdit* LineEdit() const { return m_pLineEdit; }

signals:
    void SigValueChanged(QString strNodeName, qlonglong nValue);
    void SigUpdateFeaturesInvalidator(QString strNodeName);

public slots:
    void OnValueChanged(int nValue);
    void OnSliderReleased();
    void OnIntegerPropertyChanged(QString strNode, qlonglong nValue);

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    // The range as the slider's tool tip, in the language now chosen.
    void ShowRangeTip();
    // Gives slider and spin box the positions of the range (see the class comment) and puts the
    // slider where the last value is, without reporting.
    void MapRange();
    int PositionOf(long long nValue) const;
    long long ValueAt(int nPosition) const;
    // Snaps a value down onto the increment's grid, moves the slider to it and reports it, once.
    void Report(long long nValue);

    QString m_strNodeName;
    bool m_bRangeSet = false;
    long long m_nLastValue = -1;
    long long m_nInc = 1;
    long long m_nMin = 0;
    long long m_nMax = 0;
    long long m_nUnit = 1;  // value per slider position beyond the first; 1 where positions are values
    bool m_bScaled = false; // positions count units from the minimum
    QSliderEx* m_pSlider = nullptr;
    QSpinBoxEx* m_pSpinBox = nullptr;
    QPropertyLineEdit* m_pLineEdit = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
};
