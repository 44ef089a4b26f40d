/*
 * Styles a radio button through a sheet keyed on the object name it sets. The sheet has indicator
 * images for each state, plus a text style chosen by number. The text-only constructor uses
 * QRADIO_STYLE_DARK.
 */
#include "QRadioButtonEx.h"

QRadioButtonEx::QRadioButtonEx(QWidget* parent, QRADIO_STYLE style) : QRadioButton(parent)
{
    InitLook(style);
}

QRadioButtonEx::QRadioButtonEx(const QString& text, QWidget* parent) : QRadioButton(parent)
{
    InitLook(QRADIO_STYLE_DARK);
    setText(text);
}

void QRadioButtonEx::InitLook(int style)
{
    // Every selector in the sheet names this object, so renaming the button drops its whole look.
    setObjectName(QStringLiteral("QRadioButtonEx"));
    QString sheet = QStringLiteral(
        "#QRadioButtonEx::indicator:unchecked{image:url(:/Lumo/Resources/radiobox/radiobox.png);}"
        "#QRadioButtonEx::indicator:unchecked:hover{image:url(:/Lumo/Resources/radiobox/radiobox_hov.png);}"
        "#QRadioButtonEx::indicator:unchecked:disabled{image:url(:/Lumo/Resources/radiobox/radiobox_dis.png);}"
        "#QRadioButtonEx::indicator:checked{image:url(:/Lumo/Resources/radiobox/radiobox_sel.png);}"
        "#QRadioButtonEx::indicator:checked:hover{image:url(:/Lumo/Resources/radiobox/radiobox_sel_hov.png);}"
        "#QRadioButtonEx::indicator:disabled{image:url(:/Lumo/Resources/radiobox/radiobox_sel_dis.png);}");
    // Style 0 gives #333333 text, 1 gives #666666, and 2 gives bold #666666. Any other value adds
    // no text rule and keeps the default text look.
    switch (style) {
    case 0:
        sheet += QStringLiteral("#QRadioButtonEx{color:#333333;font-size:13px;font-family:Segoe UI;}");
        break;
    case 1:
        sheet += QStringLiteral("#QRadioButtonEx{color:#666666;font-size:13px;font-family:Segoe UI;}");
        break;
    case 2:
        sheet += QStringLiteral("#QRadioButtonEx{color:#666666;font-size:13px;font-weight:bold;font-family:Segoe UI;}");
        break;
    default:
        break;
    }
    setStyleSheet(sheet);
}
