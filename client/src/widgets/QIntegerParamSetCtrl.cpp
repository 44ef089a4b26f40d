#include "QIntegerParamSetCtrl.h"
#include "QKitStyle.h"
#include "QPropertyLineEdit.h"
#include "QSliderEx.h"
#include "QSpinBoxEx.h"

#include <QEvent>
#include <QHBoxLayout>
#include <new>

QIntegerParamSetCtrl::QIntegerParamSetCtrl(QWidget* parent) : QWidget(parent)
{
    m_pSlider = new QSliderEx(Qt::Horizontal, nullptr);
    // The spin box drives the slider but is never shown; it has no parent and goes with the control.
    m_pSpinBox = new QSpinBoxEx(nullptr);
    m_pSpinBox->setFixedWidth(60);
    m_pLineEdit = new QPropertyLineEdit(nullptr);
    m_pLineEdit->setFixedWidth(60);
    m_pLineEdit->setText(QStringLiteral("0"));
    m_pLayout = new QHBoxLayout;
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(10);
    m_pLayout->addWidget(m_pSlider);
    m_pLayout->addWidget(m_pLineEdit);
    setLayout(m_pLayout);
    const bool bConnected =
        connect(m_pSpinBox, SIGNAL(valueChanged(int)), m_pSlider, SLOT(setValue(int)))
        && connect(m_pSpinBox, SIGNAL(editingFinished()), this, SLOT(OnSliderReleased()))
        && connect(m_pSpinBox, SIGNAL(SigSaveParam()), this, SLOT(OnSliderReleased()))
        && connect(m_pSlider, SIGNAL(valueChanged(int)), this, SLOT(OnValueChanged(int)))
        && connect(m_pSlider, SIGNAL(sliderReleased()), this, SLOT(OnSliderReleased()))
        && connect(m_pSlider, SIGNAL(SigSaveParam()), this, SLOT(OnSliderReleased()))
        && connect(m_pLineEdit, SIGNAL(SigIntegerPropertyChanged(QString, qlonglong)), this,
                   SLOT(OnIntegerPropertyChanged(QString, qlonglong)));
    if (!bConnected) {
        QKitStyle::DeleteAndClear(m_pSpinBox);
        throw std::bad_alloc();
    }
}

QIntegerParamSetCtrl::~QIntegerParamSetCtrl()
{
    delete m_pSpinBox;
}

void QIntegerParamSetCtrl::SetNodeName(QString strNodeName)
{
    m_strNodeName = strNodeName;
    if (m_pLineEdit)
        m_pLineEdit->SetNodeName(strNodeName);
}

void QIntegerParamSetCtrl::SetValueName(const QString& strName, QValueText::Outcome eOutcome)
{
    if (m_pLineEdit)
        m_pLineEdit->SetValueName(strName, eOutcome);
}

void QIntegerParamSetCtrl::SetRange(int nMin, int nMax)
{
    if (!m_pSlider || !m_pSpinBox || !m_pLineEdit)
        return;
    m_pSlider->setRange(nMin, nMax);
    m_pSpinBox->setRange(nMin, nMax);
    m_nMin = nMin;
    m_nMax = nMax;
    m_bRangeSet = true;
    ShowRangeTip();
    m_pLineEdit->SetRange(static_cast<long long>(nMax), static_cast<long long>(nMin));
}

void QIntegerParamSetCtrl::ShowRangeTip()
{
    if (!m_bRangeSet || !m_pSlider || !m_pSpinBox)
        return;
    const QString tip = tr("Range:%1 to %2").arg(m_nMin).arg(m_nMax);
    m_pSlider->setToolTip(tip);
    m_pSpinBox->setToolTip(tip);
}

void QIntegerParamSetCtrl::changeEvent(QEvent* pEvent)
{
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange)
        ShowRangeTip();
}

void QIntegerParamSetCtrl::SetValue(int nValue)
{
    if (m_pSlider)
        m_pSlider->setValue(nValue);
    if (m_pLineEdit)
        m_pLineEdit->SetText(QString::number(nValue), 2);
    m_nLastValue = nValue;
}

int QIntegerParamSetCtrl::GetValue()
{
    return m_pSlider ? m_pSlider->value() : 0;
}

void QIntegerParamSetCtrl::SetInc(int nInc)
{
    m_nInc = nInc;
    if (m_pSlider) {
        m_pSlider->setTickInterval(nInc);
        m_pSlider->setSingleStep(nInc);
        m_pSlider->setPageStep(nInc);
    }
    if (m_pSpinBox)
        m_pSpinBox->setSingleStep(nInc);
}

void QIntegerParamSetCtrl::OnValueChanged(int nValue)
{
    if (m_pLineEdit)
        m_pLineEdit->SetText(QString::number(nValue), 2);
}

void QIntegerParamSetCtrl::OnSliderReleased()
{
    if (!m_pSlider || m_strNodeName.isEmpty())
        return;
    int v = m_pSlider->value();
    if (v == m_nLastValue)
        return;
    m_nLastValue = v;
    if (m_nInc > 1) {
        const int r = static_cast<int>((static_cast<long long>(v) - m_nMin) % m_nInc);
        if (r != 0) {
            v -= r;
            m_nLastValue = v;
        }
    }
    m_pSlider->setValue(v);
    emit SigValueChanged(m_strNodeName, static_cast<qlonglong>(v));
}

void QIntegerParamSetCtrl::OnIntegerPropertyChanged(QString, qlonglong nValue)
{
    if (!m_pSlider)
        return;
    // Off the increment's grid it goes snapped down; the line edit logs what it then shows.
    m_pSlider->setValue(static_cast<int>(nValue));
    OnSliderReleased();
}
