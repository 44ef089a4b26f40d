/*
 * Group box styled with the kit's checkbox images, whose toggled signal is sent on as Toggled
 * carrying the index given by SetIndex, so one slot can serve many boxes.
 */
#include "QGroupBoxEx.h"

QGroupBoxEx::QGroupBoxEx(QWidget* parent) : QGroupBox(parent)
{
    InitLook();
}

QGroupBoxEx::QGroupBoxEx(const QString& title, QWidget* parent) : QGroupBox(parent)
{
    InitLook();
    // Both constructors share InitLook; this one then sets the title, since QGroupBox(parent) gave
    // none.
    setTitle(title);
}

void QGroupBoxEx::InitLook()
{
    setObjectName(QStringLiteral("QGroupBoxEx"));
    setStyleSheet(QStringLiteral(
        "QGroupBox{color:#333333;font-size:13px;font-family:Segoe UI;}"
        "QGroupBox::indicator:unchecked{image:url(:/Lumo/Resources/checkbox/checkbox.png);}"
        "QGroupBox::title{subcontrol-origin:margin;subcontrol-position:top left;left:10px;}"
        "QGroupBox::indicator:unchecked:hover{image:url(:/Lumo/Resources/checkbox/checkbox_hov.png);}"
        "QGroupBox::indicator:unchecked:disabled{image:url(:/Lumo/Resources/checkbox/checkbox_dis.png);}"
        "QGroupBox::indicator:checked{image:url(:/Lumo/Resources/checkbox/checkbox_sel.png);}"
        "QGroupBox::indicator:checked:hover{image:url(:/Lumo/Resources/checkbox/checkbox_sel_hov.png);}"
        "QGroupBox::indicator:checked:disabled{image:url(:/Lumo/Resources/checkbox/checkbox_sel_dis.png);}"));
    connect(this, SIGNAL(toggled(bool)), this, SLOT(OnToggled(bool)));
}

void QGroupBoxEx::SetIndex(int nIndex)
{
    m_nIndex = nIndex;
}

void QGroupBoxEx::OnToggled(bool bChecked)
{
    // Sends -1 as the index when SetIndex was never called.
    emit Toggled(m_nIndex, bChecked);
}
