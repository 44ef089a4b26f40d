/*
 * Builds the kit combo box's single style sheet: image borders, the shared scroll bar rules and a
 * text colour picked by the style argument. The height is fixed at 26, and the wheel is ignored.
 * Items can be selected by their user data. Under AdjustToContents the size hints grow to fit the
 * longest item text plus the room the styled frame and drop-down take.
 */
#include "QComboBoxEx.h"
#include "QKitStyle.h"

#include <QStyleOptionComboBox>

#include <algorithm>

QComboBoxEx::QComboBoxEx(QWidget* parent, COMBOBOX_STYLE style) : QComboBox(parent)
{
    setObjectName(QStringLiteral("QComboBoxEx"));
    QString sheet = QStringLiteral(
        "#QComboBoxEx{padding-left:2px;padding-right:0px;border-image:url(:/Lumo/Resources/ComboBox/inputbox.png) 5;border-width:5;}"
        "#QComboBoxEx:pressed{padding-left:2px;padding-right:0px;border-image:url(:/Lumo/Resources/ComboBox/inputbox_hov.png) 5;border-width:5;}"
        "#QComboBoxEx:hover{padding-left:2px;padding-right:0px;border-image:url(:/Lumo/Resources/ComboBox/inputbox_hov.png) 5;border-width:5;}"
        "#QComboBoxEx:disabled{padding-left:2px;padding-right:0px;border-image:url(:/Lumo/Resources/ComboBox/inputbox_dis.png) 5;border-width:5;}"
        "#QComboBoxEx:drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;"
        "border-left-style:solid;border-left-color:darkgray;border-left-width:0px;}"
        "#QComboBoxEx:down-arrow{subcontrol-origin:content;subcontrol-position:center;position:relative;left:1px;"
        "image:url(:/Lumo/Resources/ComboBox/DownArrow.png);width:26px;height:26px;}"
        "#QComboBoxEx::down-arrow:disabled,#QComboBoxEx::down-arrow:off{image:url(:/Lumo/Resources/ComboBox/DownArrowDisable.png);}");
    sheet += QKitStyle::ScrollBarRules();
    // Style 0 gives dark text and 1 gives grey; any other value, such as COMBOBOX_STYLE_NONE, adds
    // no text rule.
    if (style == 0)
        sheet += QStringLiteral("#QComboBoxEx{color:#333333;font-size:13px;font-family:Segoe UI;}");
    else if (style == 1)
        sheet += QStringLiteral("#QComboBoxEx{color:#666666;font-size:13px;font-family:Segoe UI;}");
    setStyleSheet(sheet);
    setFixedHeight(26);
}

void QComboBoxEx::SetCurrentIndexByData(QVariant data)
{
    // The first item whose Qt::UserRole data matches wins; if none matches, the selection is left
    // unchanged.
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, Qt::UserRole) == data) {
            setCurrentIndex(i);
            return;
        }
    }
}

void QComboBoxEx::wheelEvent(QWheelEvent*)
{
    // The wheel never changes the selection: scrolling a page must not rewrite a setting.
}

QSize QComboBoxEx::sizeHint() const
{
    const QSize base = QComboBox::sizeHint();
    if (sizeAdjustPolicy() != QComboBox::AdjustToContents)
        return base;
    // Polishing first applies the style sheet, so the font metrics and the subcontrol rects below
    // reflect it.
    ensurePolished();
    int text = 0;
    for (int i = 0; i < count(); ++i)
        text = std::max(text, fontMetrics().boundingRect(itemText(i)).width());
    // The style sheet's border, padding and drop-down take their share of any width.
    const int probe = 200;
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.rect = QRect(0, 0, probe, base.height());
    // The frame share is the probe width minus the edit field width; e.g. a 170-pixel field leaves
    // 30, so a 100-pixel longest text asks for 100 + 2 + 30 = 132, unless the base hint is wider.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // The item is drawn a pixel in from the field on either side.
    return QSize(std::max(base.width(), text + 2 + probe - field.width()), base.height());
}

QSize QComboBoxEx::minimumSizeHint() const
{
    if (sizeAdjustPolicy() != QComboBox::AdjustToContents)
        return QComboBox::minimumSizeHint();
    // The minimum width equals the preferred width, so a layout can't squeeze the box below its
    // longest item.
    return QSize(sizeHint().width(), QComboBox::minimumSizeHint().height());
}
