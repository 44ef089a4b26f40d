/*
 * Integer editor pairing a slider with a line edit, driven through a hidden spin box. Values are
 * long long; when the range fits int the slider position is the value, otherwise MapRange picks a
 * unit so positions cover the span, and PositionOf and ValueAt convert between them. Slider moves
 * update the line edit, and releases, save requests and typed values all go through Report, which
 * drops repeats, snaps to the increment and emits SigValueChanged.
 */
#include "QIntegerParamSetCtrl.h"
#include "QKitStyle.h"
#include "QPropertyLineEdit.h"
#include "QSliderEx.h"
#include "QSpinBoxEx.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <limits>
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
    // Every connection must succeed; the spin box moves the slider, slider moves refresh the line
    // edit, and release or save signals report the value.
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
        // The spin box has no parent, so it is deleted by hand before the throw; the destructor
        // never runs for a constructor that throws.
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

void QIntegerParamSetCtrl::SetRange(long long nMin, long long nMax)
{
    // Without all three parts the range is not stored at all.
    if (!m_pSlider || !m_pSpinBox || !m_pLineEdit)
        return;
    m_nMin = nMin;
    m_nMax = nMax;
    m_bRangeSet = true;
    MapRange();
    ShowRangeTip();
    m_pLineEdit->SetRange(nMax, nMin);
}

void QIntegerParamSetCtrl::MapRange()
{
    if (!m_pSlider || !m_pSpinBox)
        return;
    // Scaling is needed only when a bound lies outside int; e.g. 0 to 10,000,000,000 is scaled.
    m_bScaled = m_bRangeSet && (m_nMin < std::numeric_limits<int>::min() || m_nMax > std::numeric_limits<int>::max());
    if (!m_bScaled) {
        m_nUnit = 1;
        if (m_bRangeSet) {
            m_pSlider->setRange(static_cast<int>(m_nMin), static_cast<int>(m_nMax));
            m_pSpinBox->setRange(static_cast<int>(m_nMin), static_cast<int>(m_nMax));
        }
    } else {
        // Units of whole increments, as few as let the span fit the slider; the last position is
        // the maximum even when the span is no whole number of units.
        const unsigned long long span =
            m_nMax > m_nMin ? static_cast<unsigned long long>(m_nMax) - static_cast<unsigned long long>(m_nMin) : 0;
        const unsigned long long inc = m_nInc > 0 ? static_cast<unsigned long long>(m_nInc) : 1;
        // Example: span 10,000,000,000 with increment 3 gives 3,333,333,333 / 2,147,483,647 + 1 =
        // 2, a unit of 6 and 1,666,666,667 positions, the last one covering the remainder 4.
        const unsigned long long perUnit =
            span / inc / static_cast<unsigned long long>(std::numeric_limits<int>::max()) + 1;
        m_nUnit = static_cast<long long>(inc * perUnit);
        const unsigned long long unit = static_cast<unsigned long long>(m_nUnit);
        const int nPositions = static_cast<int>(span / unit + (span % unit ? 1 : 0));
        // Blocking signals keeps the range changes from firing valueChanged into OnValueChanged
        // while the mapping is half set.
        const QSignalBlocker blockSlider(m_pSlider);
        const QSignalBlocker blockSpin(m_pSpinBox);
        m_pSlider->setRange(0, nPositions);
        m_pSpinBox->setRange(0, nPositions);
        // Puts the slider back on the last value, now measured in units.
        m_pSlider->setValue(PositionOf(m_nLastValue));
    }
    // One step is one increment: one position of a wide range.
    const int nStep = m_bScaled ? 1 : static_cast<int>(qMin<long long>(m_nInc, std::numeric_limits<int>::max()));
    m_pSlider->setTickInterval(nStep);
    m_pSlider->setSingleStep(nStep);
    m_pSlider->setPageStep(nStep);
    m_pSpinBox->setSingleStep(nStep);
}

int QIntegerParamSetCtrl::PositionOf(long long nValue) const
{
    if (!m_bScaled)
        return static_cast<int>(qBound<long long>(std::numeric_limits<int>::min(), nValue, std::numeric_limits<int>::max()));
    // Values at or beyond the bounds map to the end positions, so no offset overflows.
    if (nValue <= m_nMin)
        return 0;
    if (nValue >= m_nMax)
        return m_pSlider ? m_pSlider->maximum() : 0;
    const unsigned long long offset = static_cast<unsigned long long>(nValue) - static_cast<unsigned long long>(m_nMin);
    // Rounds down: in a scaled range with minimum 0 and unit 5, value 12 sits at position 2.
    return static_cast<int>(offset / static_cast<unsigned long long>(m_nUnit));
}

long long QIntegerParamSetCtrl::ValueAt(int nPosition) const
{
    if (!m_bScaled)
        return nPosition;
    if (nPosition <= 0)
        return m_nMin;
    // The last position is the maximum; below it a position's offset stays inside the span.
    if (!m_pSlider || nPosition >= m_pSlider->maximum())
        return m_nMax;
    // Below the last position the product is less than the span, so it cannot overflow.
    const unsigned long long offset = static_cast<unsigned long long>(nPosition) * static_cast<unsigned long long>(m_nUnit);
    return static_cast<long long>(static_cast<unsigned long long>(m_nMin) + offset);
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

void QIntegerParamSetCtrl::SetValue(long long nValue)
{
    if (m_pSlider)
        m_pSlider->setValue(PositionOf(nValue));
    if (m_pLineEdit)
        m_pLineEdit->SetText(QString::number(nValue), 2);
    // Recording the value means a later Report of the same number emits nothing.
    m_nLastValue = nValue;
}

long long QIntegerParamSetCtrl::GetValue()
{
    if (!m_pSlider)
        return 0;
    // A value between two positions of a wide range is still the value while the slider is on it.
    if (m_bScaled && m_pSlider->value() == PositionOf(m_nLastValue))
        return qBound(m_nMin, m_nLastValue, m_nMax);
    return ValueAt(m_pSlider->value());
}

void QIntegerParamSetCtrl::SetInc(long long nInc)
{
    m_nInc = nInc;
    // Remapping is needed because the unit of a wide range depends on the increment.
    MapRange();
}

void QIntegerParamSetCtrl::OnValueChanged(int nValue)
{
    if (m_pLineEdit)
        m_pLineEdit->SetText(QString::number(ValueAt(nValue)), 2);
}

void QIntegerParamSetCtrl::OnSliderReleased()
{
    if (!m_pSlider)
        return;
    Report(GetValue());
}

void QIntegerParamSetCtrl::OnIntegerPropertyChanged(QString, qlonglong nValue)
{
    // Already clamped to the range by the line edit; off the increment's grid it goes snapped
    // down, and the line edit logs what it then shows.
    Report(nValue);
}

void QIntegerParamSetCtrl::Report(long long nValue)
{
    // Nothing is reported until a node name is set.
    if (!m_pSlider || m_strNodeName.isEmpty())
        return;
    long long v = nValue;
    // A repeat of the last value is dropped before any snapping.
    if (v == m_nLastValue)
        return;
    m_nLastValue = v;
    if (m_nInc > 1) {
        const unsigned long long offset = static_cast<unsigned long long>(v) - static_cast<unsigned long long>(m_nMin);
        // The remainder is taken from the minimum; the unsigned path keeps the difference from
        // overflowing. E.g. minimum 0, increment 5 and value 12 give 2, so 10 is reported.
        const long long r = v >= m_nMin ? static_cast<long long>(offset % static_cast<unsigned long long>(m_nInc))
                                        : (v - m_nMin) % m_nInc;
        if (r != 0) {
            v -= r;
            m_nLastValue = v;
        }
    }
    // Moving the slider rewrites the line edit with the position's value, so the exact value is
    // set again after it.
    m_pSlider->setValue(PositionOf(v));
    if (m_pLineEdit)
        m_pLineEdit->SetText(QString::number(v), 2);
    emit SigValueChanged(m_strNodeName, static_cast<qlonglong>(v));
}
