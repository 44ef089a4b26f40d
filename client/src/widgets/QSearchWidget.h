#pragma once
#include <QPushButton>

class QLineEditEx;

// Flat magnifier button that sits inside a QLineEditEx at its right end.
class QSearchWidget : public QPushButton
{
    Q_OBJECT
public:
    QSearchWidget(QWidget* parent, QLineEditEx* edit);
};
