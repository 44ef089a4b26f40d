/*
 * Gives the tree widget the kit's look: 30-pixel rows, a yellow gradient selection with dark text,
 * the kit's fold and unfold images for branches with children, the kit's scroll bar rules, and a
 * 14-pixel kit font.
 */
#include "QTreeWidgetEx.h"
#include "QKitStyle.h"

#include <QPalette>

QTreeWidgetEx::QTreeWidgetEx(QWidget* parent) : QTreeWidget(parent)
{
    setStyleSheet(QStringLiteral(
        "QTreeWidget::item{height:30px; margin:2px;}"
        // Dark text on the light yellow selection, as on the rows around it.
        "QTreeWidget{selection-background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(249, 243, 145), stop:1 rgb(249, 216, 123));"
        "selection-color:rgb(51, 51, 51);}"
        "QTreeView::branch:has-children:!has-siblings:closed,"
        "QTreeView::branch:closed:has-children:has-siblings{image:url(:/Lumo/Resources/tree/unfold.png);}"
        "QTreeView::branch:open:has-children:!has-siblings,"
        "QTreeView::branch:open:has-children:has-siblings{image:url(:/Lumo/Resources/tree/fold.png);}")
        + QKitStyle::ScrollBarRules());
    QKitStyle::SetKitFont(this, 14);
    QPalette pal = palette();
    // The same dark grey as the selection text, used for rows that are not selected.
    pal.setColor(QPalette::Text, QColor(51, 51, 51));
    setPalette(pal);
}
