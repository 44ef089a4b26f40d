#pragma once
#include <QComboBox>
#include <QVariant>

// Text style of QComboBoxEx: 0 dark text, 1 grey text, other values no text rule.
enum COMBOBOX_STYLE
{
    COMBOBOX_STYLE_DARK = 0,
    COMBOBOX_STYLE_GREY = 1,
    COMBOBOX_STYLE_NONE = 2
};

// The kit's combo box; the mouse wheel never changes its selection. Set to adjust to its
// contents, it asks for the width its longest item needs in the room its style sheet leaves.
class QComboBoxEx : public QComboBox
{
    Q_OBJECT
public:
    explicit QComboBoxEx(QWidget* parent = nullptr, COMBOBOX_STYLE style = COMBOBOX_STYLE_DARK);

    void SetCurrentIndexByData(QVariant data);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* pEvent) override;
};
