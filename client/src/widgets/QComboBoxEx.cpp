#include "QComboBoxEx.h"
#include "QKitStyle.h"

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
    if (style == 0)
        sheet += QStringLiteral("#QComboBoxEx{color:#333333;font-size:13px;font-family:Segoe UI;}");
    else if (style == 1)
        sheet += QStringLiteral("#QComboBoxEx{color:#666666;font-size:13px;font-family:Segoe UI;}");
    setStyleSheet(sheet);
    setFixedHeight(26);
}

void QComboBoxEx::SetCurrentIndexByData(QVariant data)
{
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
