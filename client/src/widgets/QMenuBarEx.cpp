/*
 * Styles the items through an object-name rule for spacing and padding, and shows navigation
 * images on pressed and hovered items.
 */
#include "QMenuBarEx.h"

QMenuBarEx::QMenuBarEx(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("QMenuBarEx"));
    setStyleSheet(QStringLiteral(
        "#QMenuBarEx::item{spacing:30px;padding:1px 4px;background:transparent;border-radius:2px;}"
        "QMenuBar::item:pressed{image:url(:/Lumo/Resources/navigation/navigation_sel.png);}"
        "QMenuBar::item:hover{image:url(:/Lumo/Resources/navigation/navigation_hov.png);}"));
}
