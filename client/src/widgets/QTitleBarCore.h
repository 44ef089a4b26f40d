#pragma once
#include <QPoint>
#include <QRect>

class QWidget;
class QImageButton;
class QMouseEvent;
class QMenu;

// What both main-window title bars share: the window buttons, dragging, and maximising by
// geometry (the window manager's maximised state is not used).
class QTitleBarCore
{
public:
    // The three window buttons with their images; the maximise button is checkable and checked.
    static QImageButton* MakeMaxButton();
    static QImageButton* MakeMinButton();
    static QImageButton* MakeCloseButton();
    // A title-bar menu button that opens menu when pressed.
    static QImageButton* MakeMenuButton(const QString& text, QMenu* menu);

    // The maximise counter's parity (even: maximised; then reset to 0).
    bool IsMaximized();
    // Maximise into area or restore the window; returns the code to report first (0 or 1)
    // through emitFirst before the window changes.
    template <typename Emit>
    void ToggleMaximise(QWidget* window, QImageButton* btnMax, const QRect& area, Emit emitFirst);

    void Press(QWidget* bar, QMouseEvent* pEvent);
    void Move(QWidget* bar, QMouseEvent* pEvent);
    void StopDrag() { m_bMove = false; }
    void SetPressPoint(const QPoint& pt) { m_ptPress = pt; }

private:
    void Maximise(QWidget* window, QImageButton* btnMax, const QRect& area);
    void Restore(QWidget* window, QImageButton* btnMax);

    QPoint m_ptPress;
    bool m_bMove = false;
    QRect m_rcRestore;
    qint64 m_nMaxCount = 1;
};

template <typename Emit>
void QTitleBarCore::ToggleMaximise(QWidget* window, QImageButton* btnMax, const QRect& area, Emit emitFirst)
{
    if (IsMaximized()) {
        emitFirst(1);
        Restore(window, btnMax);
    } else {
        emitFirst(0);
        Maximise(window, btnMax, area);
    }
    ++m_nMaxCount;
}
