#pragma once
#include <QDockWidget>

// The kit's dock window; the second form gives it the kit's borderless look.
class QDockWidgetEx : public QDockWidget
{
    Q_OBJECT
public:
    QDockWidgetEx(const QString& title, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit QDockWidgetEx(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
