/*
 * Extends the spin box with the kit's image style, a release signal, typing beyond the range, and
 * logging of typed numbers the box does not keep. The textEdited hook records the user's text in
 * m_strTyped, and stepBy clears it. Enter or focus-out runs the base handler through FinishEdit,
 * which then compares the recorded number with value(). validate lets a number outside the range
 * through as Intermediate, and fixup clamps it when editing ends.
 */
#include "QSpinBoxEx.h"
#include "QKitStyle.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace
{
// What a line edit keeps free on either side of its text.
const int kEditMargin = 2;
// A width to measure the box's own parts at; they do not depend on it.
const int kProbeWidth = 200;
}

QSpinBoxEx::QSpinBoxEx(QWidget* parent) : QSpinBox(parent)
{
    setObjectName(QStringLiteral("QSpinBoxEx"));
    setStyleSheet(QStringLiteral(
        "#QSpinBoxEx{border-image:url(:/Lumo/Resources/spinbox/spinbox.png);padding-left:4px;padding-right:12px;}"
        "#QSpinBoxEx:hover{border-image:url(:/Lumo/Resources/spinbox/spinbox_hover.png);}"
        "#QSpinBoxEx:selected{border-image:url(:/Lumo/Resources/spinbox/spinbox_sel.png);}"
        "#QSpinBoxEx:disabled{border-image:url(:/Lumo/Resources/spinbox/spinbox_dis.png);color:#cccccc;}"
        "#QSpinBoxEx::up-button{subcontrol-origin:border;subcontrol-position:top right;"
        "border-image:url(:/Lumo/Resources/spinbox/spinboxup.png) 1 1 1 1 stretch stretch;}"
        "#QSpinBoxEx::up-button:hover{border-image:url(:/Lumo/Resources/spinbox/spinboxuphover.png) 1 1 1 1 stretch stretch;}"
        "#QSpinBoxEx::up-button:pressed{border-image:url(:/Lumo/Resources/spinbox/spinboxupselected.png) 1 1 1 1 stretch stretch;}"
        "#QSpinBoxEx::up-button:disabled{border-image:url(:/Lumo/Resources/spinbox/spinboxupdis.png) 1 1 1 1 stretch stretch;}"
        "#QSpinBoxEx::down-button{subcontrol-origin:border;subcontrol-position:bottom right;"
        "border-image:url(:/Lumo/Resources/spinbox/spinboxdown.png) 1 1 1 1 stretch stretch;}"
        "#QSpinBoxEx::down-button:hover{border-image:url(:/Lumo/Resources/spinbox/spinboxdownhover.png) 1 1 1 1 stretch stretch;}"
        "#QSpinBoxEx::down-button:pressed{border-image:url(:/Lumo/Resources/spinbox/spinboxdownselected.png) 1 1 1 1 stretch stretch;}"
        "#QSpinBoxEx::down-button:disabled{border-image:url(:/Lumo/Resources/spinbox/spinboxdowndis.png) 1 1 1 1 stretch stretch;}"));
    QKitStyle::SetKitFont(this, 12);
    setFixedHeight(26);
    // Only the user's own edits: the box's updates and the clamp of a finished edit emit nothing.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& strText) { m_strTyped = strText; });
}

QSize QSpinBoxEx::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    int text = 0;
    for (int value : {minimum(), maximum()})
        text = std::max(text, fm.horizontalAdvance(prefix() + textFromValue(value) + suffix()));
    if (!specialValueText().isEmpty())
        text = std::max(text, fm.horizontalAdvance(specialValueText()));
    // The style sheet lays the buttons over the edit field's right end: the text's room ends
    // where they begin.
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    // Measuring at a fixed probe width means the parts that are not text come out as the probe
    // width minus the room left for text.
    opt.rect = QRect(0, 0, kProbeWidth, height());
    const QRect field = style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, this);
    int right = field.right();
    for (QStyle::SubControl button : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect r = style()->subControlRect(QStyle::CC_SpinBox, &opt, button, this);
        // Only a button to the right of the field's left edge can cut off the field's right end;
        // an invalid rect is ignored.
        if (r.isValid() && r.left() > field.left())
            right = std::min(right, r.left() - 1);
    }
    // Example: a field from 4 to 187 with the up button starting at 180 gives right 179, text room
    // 176 and parts 24.
    const int parts = kProbeWidth - (right - field.left() + 1);
    const int cursor = style()->pixelMetric(QStyle::PM_TextCursorWidth, &opt, this);
    return QSize(text + 1 + cursor + 2 * kEditMargin + parts, QSpinBox::sizeHint().height());
}

QSize QSpinBoxEx::minimumSizeHint() const
{
    // Uses the same width as sizeHint, so a layout never squeezes the box below the width that
    // shows both range ends.
    return QSize(sizeHint().width(), QSpinBox::minimumSizeHint().height());
}

void QSpinBoxEx::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // Emitted before the base class handles the release, on every release over the box.
    emit SigSaveParam();
    QAbstractSpinBox::mouseReleaseEvent(pEvent);
}

QString QSpinBoxEx::NumberText(const QString& strText) const
{
    QString text = strText;
    // Example: with suffix " ms", "250 ms" gives "250". A prefix or suffix that is not present is
    // left alone.
    if (!prefix().isEmpty() && text.startsWith(prefix()))
        text.remove(0, prefix().size());
    if (!suffix().isEmpty() && text.endsWith(suffix()))
        text.chop(suffix().size());
    return text.trimmed();
}

bool QSpinBoxEx::TypedNumber(const QString& strText, long long& nValue) const
{
    // Parsed as long long so a number beyond the int range still counts as a number.
    return QValueText::ToInteger(NumberText(strText), nValue);
}

template <typename Finish>
void QSpinBoxEx::FinishEdit(Finish finish)
{
    // An empty result means nothing was typed since the last end of editing or step, so nothing is
    // logged.
    const QString typed = NumberText(m_strTyped);
    m_strTyped.clear();
    // finish() can run the owner's handlers. If they delete the box, self becomes null and value()
    // is not read.
    QPointer<QSpinBoxEx> self(this);
    finish();
    if (self && !typed.isEmpty())
        QValueText::LogIfNumberChanged(m_strValueName, typed, QString::number(value()), m_eOutcome);
}

void QSpinBoxEx::stepBy(int nSteps)
{
    m_strTyped.clear();  // a step takes the place of what was typed
    QSpinBox::stepBy(nSteps);
}

void QSpinBoxEx::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
        FinishEdit([&] { QSpinBox::keyPressEvent(pEvent); });
    else
        QSpinBox::keyPressEvent(pEvent);
}

void QSpinBoxEx::focusOutEvent(QFocusEvent* pEvent)
{
    FinishEdit([&] { QSpinBox::focusOutEvent(pEvent); });
}

QValidator::State QSpinBoxEx::validate(QString& strText, int& nPos) const
{
    const QValidator::State state = QSpinBox::validate(strText, nPos);
    long long value = 0;
    // Example with maximum 100: the base rejects "250" as Invalid, but it is a number, so the key
    // is accepted.
    if (state == QValidator::Invalid && TypedNumber(strText, value))
        return QValidator::Intermediate;  // too large or too small: clamped when editing ends
    return state;
}

void QSpinBoxEx::fixup(QString& strInput) const
{
    long long value = 0;
    if (!TypedNumber(strInput, value) || (value >= minimum() && value <= maximum())) {
        QSpinBox::fixup(strInput);
        return;
    }
    // Example with range 0..100: "250" becomes "100" and "-5" becomes "0".
    strInput = textFromValue(value > maximum() ? maximum() : minimum());
}
