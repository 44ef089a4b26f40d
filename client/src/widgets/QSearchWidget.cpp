/*
 * Makes a flat magnifier button that, given an edit, installs a layout on that edit. The layout
 * pushes the button to the edit's right end, 5 px from the border, and a 20 px right text margin
 * keeps typed text short of the button.
 */
#include "QSearchWidget.h"
#include "QLineEditEx.h"

#include <QHBoxLayout>

QSearchWidget::QSearchWidget(QWidget* parent, QLineEditEx* edit) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    if (edit) {
        QHBoxLayout* pLayout = new QHBoxLayout;
        pLayout->setContentsMargins(0, 0, 0, 0);
        pLayout->addStretch();
        pLayout->addWidget(this);
        pLayout->addSpacing(5);
        edit->setLayout(pLayout);
        edit->setTextMargins(0, 1, 20, 1);
    }
    setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:/Lumo/Resources/search.png);}"
        "QPushButton:hover{border-image:url(:/Lumo/Resources/search_sel.png);}"
        "QPushButton:pressed{border-image:url(:/Lumo/Resources/search_sel.png);}"
        "QPushButton:disabled{border-image:url(:/Lumo/Resources/search_dis.png);}"));
}
