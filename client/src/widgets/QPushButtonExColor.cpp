/*
 * Builds the kit's blue push button. InitLook names it and keeps the blue sheet from
 * QPushButtonEx::BlueStyle on it across renames. It also routes clicked() to a signal carrying the
 * button's index and sets white button text in the palette.
 */
#include "QPushButtonExColor.h"
#include "QKitStyle.h"
#include "QPushButtonEx.h"

#include <QPalette>

QPushButtonExColor::QPushButtonExColor(QWidget* parent) : QPushButton(parent)
{
    InitLook();
}

QPushButtonExColor::QPushButtonExColor(const QString& text, QWidget* parent) : QPushButton(parent)
{
    InitLook();
    setText(text);
}

QPushButtonExColor::QPushButtonExColor(const QIcon& icon, const QString& text, QWidget* parent) : QPushButton(parent)
{
    InitLook();
    setIcon(icon);
    setText(text);
}

void QPushButtonExColor::InitLook()
{
    setObjectName(QStringLiteral("QPushButtonExColor"));
    QPushButtonEx::KeepLook(this, &QPushButtonEx::BlueStyle);
    // If the connection fails, the palette and font are skipped as well.
    if (!connect(this, SIGNAL(clicked()), this, SLOT(OnClickedBtn())))
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, Qt::white);
    setPalette(pal);
    QKitStyle::SetKitFont(this, 14);
}

void QPushButtonExColor::SetIndex(int nIndex)
{
    m_nIndex = nIndex;
}

void QPushButtonExColor::OnClickedBtn()
{
    emit SigOnClickedButton(m_nIndex);
}
