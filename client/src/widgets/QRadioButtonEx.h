#pragma once
#include <QRadioButton>

// Text style of QRadioButtonEx: 0 dark, 1 grey, 2 grey bold, other values no text rule.
enum QRADIO_STYLE
{
    QRADIO_STYLE_DARK = 0,
    QRADIO_STYLE_GREY = 1,
    QRADIO_STYLE_GREY_BOLD = 2,
    QRADIO_STYLE_NONE = 3
};

class QRadioButtonEx : public QRadioButton
{
    Q_OBJECT
public:
    explicit QRadioButtonEx(QWidget* parent = nullptr, QRADIO_STYLE style = QRADIO_STYLE_DARK);
    QRadioButtonEx(const QString& text, QWidget* parent = nullptr);

private:
    void InitLook(int style);
};
