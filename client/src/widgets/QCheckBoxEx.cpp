/*
 * Styles the kit check box with image indicators and a text style, then re-emits each toggle as
 * Toggled along with an index the caller sets through SetIndex.
 */
#include "QCheckBoxEx.h"

QCheckBoxEx::QCheckBoxEx(QWidget* parent) : QCheckBox(parent)
{
    InitLook();
}

QCheckBoxEx::QCheckBoxEx(const QString& text, QWidget* parent) : QCheckBox(parent)
{
    InitLook();
    setText(text);
}

void QCheckBoxEx::InitLook()
{
    // Every rule in the sheet selects by this object name, so changing the name drops the images
    // and the text style.
    setObjectName(QStringLiteral("QCheckBoxEx"));
    setStyleSheet(QStringLiteral(
        "#QCheckBoxEx::indicator:unchecked{image:url(:/Lumo/Resources/checkbox/checkbox.png);}"
        "#QCheckBoxEx::indicator:unchecked:hover{image:url(:/Lumo/Resources/checkbox/checkbox_hov.png);}"
        "#QCheckBoxEx::indicator:unchecked:disabled{image:url(:/Lumo/Resources/checkbox/checkbox_dis.png);}"
        "#QCheckBoxEx::indicator:checked{image:url(:/Lumo/Resources/checkbox/checkbox_sel.png);}"
        "#QCheckBoxEx::indicator:checked:hover{image:url(:/Lumo/Resources/checkbox/checkbox_sel_hov.png);}"
        "#QCheckBoxEx::indicator:checked:disabled{image:url(:/Lumo/Resources/checkbox/checkbox_sel_dis.png);}"
        "#QCheckBoxEx{color:#666666;font-size:13px;font-family:Segoe UI;}"));
    // The index is read at emit time, so a later SetIndex applies to later toggles; the index is
    // -1 if SetIndex is never called.
    connect(this, SIGNAL(toggled(bool)), this, SLOT(OnToggled(bool)));
}

void QCheckBoxEx::SetIndex(int nIndex)
{
    m_nIndex = nIndex;
}

void QCheckBoxEx::OnToggled(bool bChecked)
{
    emit Toggled(m_nIndex, bChecked);
}
