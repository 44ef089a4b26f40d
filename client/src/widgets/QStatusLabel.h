#pragma once
#include <QLineEdit>

// Read-only, centred status field.
class QStatusLabel : public QLineEdit
{
    Q_OBJECT
public:
    explicit QStatusLabel(QWidget* parent = nullptr);
    // Text and parent only; the status look is not applied.
    QStatusLabel(const QString& text, QWidget* parent = nullptr);

    // Wide enough for the whole text where there is room (a line edit's own hint ignores it).
    QSize sizeHint() const override;
};
