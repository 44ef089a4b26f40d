#pragma once
#include <QWidget>

#include "QValueText.h"

class QSliderEx;
class QSpinBoxEx;
class QPropertyLineEdit;
class QHBoxLayout;

// Slider beside a value field for a 32-bit integer feature; reports once per finished gesture.
class QIntegerParamSetCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit QIntegerParamSetCtrl(QWidget* parent = nullptr);
    ~QIntegerParamSetCtrl() override;

    void SetNodeName(QString strNodeName);
    // What a typed value kept otherwise is logged under, when not the node name, and as what.
    void SetValueName(const QString& strName, QValueText::Outcome eOutcome = QValueText::Written);
    void SetRange(int nMin, int nMax);
    void SetValue(int nValue);
    int GetValue();
    void SetInc(int nInc);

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

    QString m_strNodeName;
    bool m_bRangeSet = false;
    int m_nLastValue = -1;
    int m_nInc = 1;
    int m_nMin = 0;
    int m_nMax = 0;
    QSliderEx* m_pSlider = nullptr;
    QSpinBoxEx* m_pSpinBox = nullptr;
    QPropertyLineEdit* m_pLineEdit = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
};
