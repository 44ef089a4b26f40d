#pragma once
#include <QMenuBar>

// The kit's styled menu bar (only the Ubuntu title bar makes one).
class QMenuBarEx : public QMenuBar
{
    Q_OBJECT
public:
    explicit QMenuBarEx(QWidget* parent);
};
