/*
 * Turns a frameless, read-only line edit into a centred status label through a style sheet, and
 * widens its size hint so the whole text fits.
 */
#include "QStatusLabel.h"

QStatusLabel::QStatusLabel(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral(
        "QLineEdit{border-left:1px solid #ecf4f4;border-top:1px solid #ecf4f4;border-right:1px solid #666666;"
        "border-bottom:1px solid #ecf4f4;border-radius:8px solid #ecf4f4;selection-background-color:#ecf4f4;"
        "color:#666666;font-size:13px;font-family:Segoe UI;}"
        "QLineEdit:read-only{background-color:#ecf4f4;}"));
}

QStatusLabel::QStatusLabel(const QString& text, QWidget* parent) : QLineEdit(text, parent)
{
}

QSize QStatusLabel::sizeHint() const
{
    QSize hint = QLineEdit::sizeHint();
    // Adds 12 pixels of slack to the text's advance; for example, 100-pixel text asks for 112
    // unless the line edit's own hint is already wider.
    hint.setWidth(qMax(hint.width(), fontMetrics().horizontalAdvance(text()) + 12));
    return hint;
}
