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
}
