#pragma once
#include <QStringList>
#include <QWidget>

#include "QValueText.h"

class QSliderEx;
class QLineEditEx;
class QHBoxLayout;

// Horizontal slider with an edit box. Mode 1: float with two decimals (slider in hundredths);
// otherwise integer, snapped to minimum + k * increment. The edit is never narrower than the
// ends of the range need.
class QSliderSpinCtrl : public QWidget
{
    Q_OBJECT
public:
    QSliderSpinCtrl(QWidget* parent, int nMode);

    void SetRange(float fMin, float fMax);
    void SetMaxValue(int nMax);
    void SetInc(int nInc);
    void SetUpdateFlage(bool bMute);
    // What a typed value kept otherwise is logged under, and as what.
    void SetValueName(const QString& strName, QValueText::Outcome eOutcome = QValueText::Written);
    void SetValue(float fValue);
    int inc();
    int minValue();
    int maxValue();
    // What the edit shows at the ends of the range.
    QStringList RangeTexts() const;
    void Release();

    QSliderEx* Slider() const { return m_pSlider; }
    QLineEditEx* Edit() const { return m_pEdit; }

signals:
    void SigChanged(float nValue);

public slots:
    void OnSliderValueChanged(int nValue);
    void OnEditValueChanged();

private:
    void OnIncCtrol(int& nValue);
    // The edit at least as wide as the widest value of the range needs.
    void FitEditToRange();
    bool IsFloatMode() const { return m_nMode == 1; }

    int m_nMode = 0;
    QSliderEx* m_pSlider = nullptr;
    QLineEditEx* m_pEdit = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nInc = 1;
    bool m_bMute = false;
    QString m_strValueName;
    QValueText::Outcome m_eOutcome = QValueText::Written;
};
