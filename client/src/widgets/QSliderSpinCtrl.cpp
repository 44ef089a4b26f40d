/*
 * Couples a horizontal slider and a line edit that show one value. In integer mode the slider
 * holds the value itself; in float mode (mode 1) it holds hundredths, so 1.25 is slider value 125.
 * SetValue and the end of an edit clamp the value into the range and, in integer mode, snap it to
 * the increment grid. Slider moves write back into the edit through OnSliderValueChanged, and
 * SigChanged carries the value unless SetUpdateFlage muted it.
 */
#include "QSliderSpinCtrl.h"
#include "QKitStyle.h"
#include "QLineEditEx.h"
#include "QSliderEx.h"

#include <QHBoxLayout>
#include <QStyleOptionFrame>
#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Truncation toward zero that stays defined for values beyond the int range.
int TruncToInt(double value)
{
    // Examples: NaN gives 0, 3e9 gives INT_MAX, and -2.7 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Hundredths of a typed number, cut toward zero as its decimal text reads: the binary product is
// within a rounding of a whole number where the text has two decimals (0.53 * 100 is
// 52.99999999999999, and 52.999996 in single precision).
int TypedHundredths(double value)
{
    const double x = value * 100.0;
    const double whole = std::round(x);
    // The tolerance grows with the size of the number. Example: 0.53 gives x = 52.99999999999999,
    // which is within 5.4e-11 of 53, so the result is 53; 0.537 gives 53.7, which is 0.3 from 54,
    // so it is cut to 53.
    return TruncToInt(std::fabs(x - whole) <= (std::fabs(x) + 1.0) * 1e-12 ? whole : x);
}

QString FloatText(double value)
{
    return QString::asprintf("%.2f", value);
}

const int kLeastEditWidth = 35;
}

QSliderSpinCtrl::QSliderSpinCtrl(QWidget* parent, int nMode) : QWidget(parent)
{
    setFixedHeight(32);
    m_pSlider = new QSliderEx(Qt::Horizontal, nullptr);
    m_pEdit = new QLineEditEx(nullptr);
    m_pEdit->setFixedHeight(20);
    m_pLayout = new QHBoxLayout;
    // If any connection fails, the constructor stops here: the children are not laid out and the
    // mode stays integer.
    if (!connect(m_pSlider, SIGNAL(valueChanged(int)), this, SLOT(OnSliderValueChanged(int)))
        || !connect(m_pEdit, SIGNAL(editingFinished()), this, SLOT(OnEditValueChanged()))
        || !connect(m_pSlider, SIGNAL(SigSaveParam()), this, SLOT(OnEditValueChanged())))
        return;
    m_pLayout->addWidget(m_pSlider, 3);
    m_pLayout->addWidget(m_pEdit, 1);
    setLayout(m_pLayout);

    QKitStyle::SetKitFont(m_pEdit, 12);
    m_pEdit->setMinimumWidth(kLeastEditWidth);
    // The mode must be set before SetRange, which reads it. In float mode SetRange(0, 100) stores
    // 0..10000 hundredths.
    m_nMode = nMode;
    SetRange(0, 100);
    SetValue(0);
}

void QSliderSpinCtrl::SetRange(float fMin, float fMax)
{
    if (!m_pSlider)
        return;
    if (IsFloatMode()) {
        m_nMin = TruncToInt(fMin * 100.0f);
        m_nMax = TruncToInt(fMax * 100.0f);
    } else {
        m_nMin = TruncToInt(fMin);
        m_nMax = TruncToInt(fMax);
    }
    m_pSlider->setRange(m_nMin, m_nMax);
    FitEditToRange();
}

void QSliderSpinCtrl::SetMaxValue(int nMax)
{
    if (!m_pSlider)
        return;
    // nMax is in slider units, so in float mode it is in hundredths, unlike the arguments of
    // SetRange.
    m_pSlider->setMaximum(nMax);
    m_nMax = nMax;
    FitEditToRange();
}

void QSliderSpinCtrl::SetInc(int nInc)
{
    if (!m_pSlider)
        return;
    m_nInc = nInc;
    m_pSlider->setSingleStep(nInc);
}

void QSliderSpinCtrl::SetUpdateFlage(bool bMute)
{
    // True suppresses SigChanged from both SetValue and OnSliderValueChanged.
    m_bMute = bMute;
}

void QSliderSpinCtrl::SetValueName(const QString& strName, QValueText::Outcome eOutcome)
{
    m_strValueName = strName;
    m_eOutcome = eOutcome;
}

void QSliderSpinCtrl::OnIncCtrol(int& nValue)
{
    // A camera may report an increment of 0; there is no grid to snap to then.
    if (m_nInc <= 0)
        return;
    // Moves the value toward m_nMin along the grid. Example: with minimum 0 and increment 5, 7
    // gives 5; with minimum 10, 3 gives 5, which SetValue then clamps up to 10. The difference is
    // taken in long long so it cannot overflow an int.
    const long long d = static_cast<long long>(nValue) - m_nMin;
    if (d % m_nInc != 0)
        nValue = static_cast<int>(m_nMin + m_nInc * (d / m_nInc));
}

void QSliderSpinCtrl::SetValue(float fValue)
{
    if (!m_pSlider || !m_pEdit)
        return;
    if (!IsFloatMode()) {
        int v = TruncToInt(fValue);
        OnIncCtrol(v);
        if (v > m_nMax)
            v = m_nMax;
        else if (v < m_nMin)
            v = m_nMin;
        // When the value changes, setValue re-enters OnSliderValueChanged, which also writes the
        // edit. The setText below covers the case where the slider value stayed the same.
        m_pSlider->setValue(v);
        m_pEdit->setText(QString::asprintf("%d", v));
        if (!m_bMute)
            emit SigChanged(fValue);
        return;
    }
    const float x = fValue * 100.0f;
    // x is in hundredths. Example with range 0..10000: 123.456 gives 12345.6, above the maximum,
    // so the value becomes 100.00 and the slider 10000. 1.234 gives slider 123 and edit text
    // "1.23".
    if (x > m_nMax) {
        fValue = m_nMax / 100.0f;
        m_pSlider->setValue(TruncToInt(fValue * 100.0f));
    } else if (x < m_nMin) {
        fValue = m_nMin / 100.0f;
        m_pSlider->setValue(TruncToInt(fValue * 100.0f));
    } else {
        m_pSlider->setValue(TruncToInt(x));
    }
    m_pEdit->setText(FloatText(fValue));
    if (!m_bMute)
        emit SigChanged(fValue);
}

int QSliderSpinCtrl::inc()
{
    return m_nInc;
}

int QSliderSpinCtrl::minValue()
{
    return m_nMin;
}

int QSliderSpinCtrl::maxValue()
{
    return m_nMax;
}

void QSliderSpinCtrl::FitEditToRange()
{
    if (!m_pEdit)
        return;
    m_pEdit->ensurePolished();  // the style sheet's frame and the kit font count
    int text = 0;
    for (const QString& value : RangeTexts())
        text = std::max(text, m_pEdit->fontMetrics().horizontalAdvance(value));
    // What the edit keeps around its text: its frame, two pixels either side and a cursor.
    QStyleOptionFrame opt;
    opt.initFrom(m_pEdit);
    opt.rect = m_pEdit->rect();
    opt.lineWidth = m_pEdit->hasFrame() ? m_pEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, m_pEdit) : 0;
    const QRect contents = m_pEdit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, m_pEdit);
    const int frame = opt.rect.width() - contents.width();
    const int cursor = m_pEdit->style()->pixelMetric(QStyle::PM_TextCursorWidth, &opt, m_pEdit);
    // Example: a 40 px widest text, 4 px of frame and a 1 px cursor give 50 px, above the 35 px
    // floor.
    m_pEdit->setMinimumWidth(std::max(kLeastEditWidth, text + frame + 4 + 1 + cursor));
}

QStringList QSliderSpinCtrl::RangeTexts() const
{
    QStringList texts;
    for (int n : {m_nMin, m_nMax})
        texts << (IsFloatMode() ? FloatText(n / 100.0) : QString::number(n));
    return texts;
}

void QSliderSpinCtrl::Release()
{
    QKitStyle::DeleteAndClear(m_pLayout);
    QKitStyle::DeleteAndClear(m_pSlider);
    QKitStyle::DeleteAndClear(m_pEdit);
}

void QSliderSpinCtrl::OnSliderValueChanged(int nValue)
{
    if (!m_pEdit)
        return;
    float f;
    if (IsFloatMode()) {
        f = nValue / 100.0f;
        m_pEdit->setText(FloatText(f));
    } else {
        f = static_cast<float>(nValue);
        m_pEdit->setText(QString::asprintf("%d", nValue));
    }
    if (!m_bMute)
        emit SigChanged(f);
}

void QSliderSpinCtrl::OnEditValueChanged()
{
    if (!m_pSlider || !m_pEdit)
        return;
    // Text the user typed, not the slider's own value put there on its release.
    const bool bTyped = m_pEdit->isModified();
    const QString typed = m_pEdit->text().trimmed();
    double f = 0;
    if (!QValueText::ToFloat(typed, f)) {
        // No number: nothing changes, the edit shows the slider's value again.
        m_pEdit->setText(IsFloatMode() ? FloatText(m_pSlider->value() / 100.0) : QString::asprintf("%d", m_pSlider->value()));
        return;
    }
    if (!IsFloatMode()) {
        // The value is clamped while still a double so a huge typed number cannot overflow the
        // int. Example with range 0..100 and increment 5: "7.9" becomes 7, then 5.
        double clamped = f;
        if (clamped > m_nMax)
            clamped = m_nMax;
        if (clamped < m_nMin)
            clamped = m_nMin;
        int v = TruncToInt(clamped);
        OnIncCtrol(v);
        m_pEdit->setText(QString::asprintf("%d", v));
        m_pSlider->setValue(v);
    } else {
        int v = TypedHundredths(f);
        if (v > m_nMax)
            v = m_nMax;
        if (v < m_nMin)
            v = m_nMin;
        // The edit shows the hundredths the slider holds: what is written.
        m_pEdit->setText(FloatText(v / 100.0));
        m_pSlider->setValue(v);
    }
    // Logs only when the user typed since the edit was last set, passing both the typed text and
    // the text now shown.
    if (bTyped)
        QValueText::LogIfNumberChanged(m_strValueName, typed, m_pEdit->text(), m_eOutcome);
}
