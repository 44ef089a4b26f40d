/*
 * Keeps the full string apart from the shown text and elides it again whenever the width or font
 * can change: after SetFullText, on resize, and on font or style changes.
 */
#include "QElidedLabel.h"
#include "QKitStyle.h"

#include <QEvent>
#include <QResizeEvent>

QElidedLabel::QElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void QElidedLabel::SetFullText(const QString& text)
{
    m_strFull = text;
    Elide();
    updateGeometry();
}

QSize QElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Asks for the full text's width plus margins, so layouts offer all the room the text would
    // need.
    return QSize(fontMetrics().horizontalAdvance(m_strFull) + m.left() + m.right() + 2 * margin(), QLabel::sizeHint().height());
}

QSize QElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // The minimum is a single ellipsis wide, which lets layouts squeeze the label down to just
    // "…".
    return QSize(fontMetrics().horizontalAdvance(QChar(0x2026)) + m.left() + m.right() + 2 * margin(),
                 QLabel::minimumSizeHint().height());
}

void QElidedLabel::resizeEvent(QResizeEvent* pEvent)
{
    QLabel::resizeEvent(pEvent);
    Elide();
}

void QElidedLabel::changeEvent(QEvent* pEvent)
{
    QLabel::changeEvent(pEvent);
    // A style sheet's font arrives when the label is polished.
    if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::StyleChange)
        Elide();
}

void QElidedLabel::Elide()
{
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_strFull, Qt::ElideRight, room);
    // Skips setText when nothing changed, so a resize that keeps the same cut causes no needless
    // relayout.
    if (shown != text())
        setText(shown);
    // The tool tip appears only when something was cut off; a text that fits clears it.
    setToolTip(shown == m_strFull ? QString() : QKitStyle::PlainTip(m_strFull));
}
