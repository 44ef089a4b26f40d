#pragma once
#include <QTreeWidget>

// The kit's styled tree view.
class QTreeWidgetEx : public QTreeWidget
{
    Q_OBJECT
public:
    explicit QTreeWidgetEx(QWidget* parent = nullptr);
};
