#pragma once
#include <QScrollArea>

// Scroll area with the kit's thin image scroll bars (no arrow buttons).
class QScrollAreaEx : public QScrollArea
{
    Q_OBJECT
public:
    explicit QScrollAreaEx(QWidget* parent = nullptr);
};
