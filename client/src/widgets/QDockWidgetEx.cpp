/*
 * Kit dock window: the title form keeps QDockWidget's defaults, while the parent-only form names
 * itself, sets a zero-width border rule and becomes a frameless top-level window.
 */
#include "QDockWidgetEx.h"

QDockWidgetEx::QDockWidgetEx(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
}

QDockWidgetEx::QDockWidgetEx(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    setObjectName(QStringLiteral("QDockWidgetEx"));
    setStyleSheet(QStringLiteral("#QDockWidgetEx{border-width:0px;border-style:solid;border-color:#b5b5b5;}"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}
