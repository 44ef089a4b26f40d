#pragma once
// Small helpers of the kit's tests.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kittest
{
// A mouse event with an explicit position, delivered straight to the widget.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button,
                  type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The first child of type T (a button, a label) whose text is text; null when there is none.
template <typename T>
T* ChildWithText(QWidget& w, const QString& text)
{
    for (T* b : w.findChildren<T*>())
        if (b->text() == text)
            return b;
    return nullptr;
}
}
