/*
 * Gives a line edit the kit's look: input-box images from a rule that selects its object name, and
 * the 14-pixel kit font. The first mouse press after focus arrives selects all the text, and later
 * presses place the cursor. focusInEvent re-arms that first press. Enter and focus loss emit the
 * current text.
 */
#include "QLineEditEx.h"
#include "QKitStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>

QLineEditEx::QLineEditEx(QWidget* parent) : QLineEdit(parent)
{
    InitLook();
}

QLineEditEx::QLineEditEx(const QString& text, QWidget* parent) : QLineEdit(text, parent)
{
    InitLook();
}

void QLineEditEx::InitLook()
{
    m_bSelectOnPress = false;
    setObjectName(QStringLiteral("QLineEditEx"));
    setStyleSheet(QStringLiteral(
        "#QLineEditEx{image:url(:/Lumo/Resources/inputbox/inputbox.png);}"
        "#QLineEditEx:hover:focus{image:url(:/Lumo/Resources/inputbox/inputbox_hov.png);}"
        "#QLineEditEx:disabled{image:url(:/Lumo/Resources/inputbox/inputbox_dis.png);}"));
    InitFont();
}

void QLineEditEx::InitFont()
{
    QKitStyle::SetKitFont(this, 14);
}

// Trace: focus in clears the flag; the first press with nothing selected selects all, sets the
// flag and returns. Later presses, or a first press onto an existing selection, only move the
// cursor to the click point. The base press handler is never called from here.
void QLineEditEx::mousePressEvent(QMouseEvent* pEvent)
{
    if (!hasSelectedText() && !m_bSelectOnPress) {
        selectAll();
        m_bSelectOnPress = true;
        return;
    }
    setCursorPosition(cursorPositionAt(pEvent->pos()));
}

void QLineEditEx::keyPressEvent(QKeyEvent* pEvent)
{
    // The text is emitted before the base handles the key, so listeners get it ahead of
    // returnPressed and editingFinished.
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
        emit SigEnterKeyPress(text());
    QLineEdit::keyPressEvent(pEvent);
}

void QLineEditEx::focusInEvent(QFocusEvent*)
{
    // Arm the select-all press; the base is not told, so a keyboard focus change selects nothing.
    m_bSelectOnPress = false;
}

void QLineEditEx::focusOutEvent(QFocusEvent* pEvent)
{
    // The base runs first, so its focus-out handling (including editingFinished) has finished
    // before the text is reported.
    QLineEdit::focusOutEvent(pEvent);
    emit SigFocusOutEvent(text());
}
