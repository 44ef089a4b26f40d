#pragma once
#include <QMenu>

// The kit's styled menu: white background, blue selected item.
class QMenuEx : public QMenu
{
    Q_OBJECT
public:
    explicit QMenuEx(QWidget* parent);
    QMenuEx(const QString& title, QWidget* parent);
};
