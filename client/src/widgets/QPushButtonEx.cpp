/*
 * Builds the kit's light push button, whose look is a style sheet keyed on its object name. Each
 * constructor calls InitLook first, and the text and icon are set afterwards. InitLook names the
 * button, applies the light sheet through KeepLook and routes clicked() to a signal carrying the
 * button's index. KeepLook and the two sheet builders are static, so QPushButtonExColor uses the
 * same mechanism with the blue sheet.
 */
#include "QPushButtonEx.h"
#include "QKitStyle.h"

#include <memory>

QPushButtonEx::QPushButtonEx(QWidget* parent) : QPushButton(parent)
{
    InitLook();
}

QPushButtonEx::QPushButtonEx(const QString& text, QWidget* parent) : QPushButton(parent)
{
    InitLook();
    setText(text);
}

QPushButtonEx::QPushButtonEx(const QIcon& icon, const QString& text, QWidget* parent) : QPushButton(parent)
{
    InitLook();
    setIcon(icon);
    setText(text);
}

QString QPushButtonEx::LightStyle(const QString& objectName)
{
    const QString rule = QStringLiteral(
        "#%4%1{border-image:url(:/Lumo/Resources/btn/%2) 1 1 1 1 stretch stretch;border-width:2;"
        "font-size:14px;border-radius:2px;font-family:Segoe UI;color:%3;}");
    // The %4 placeholder takes the object name and %1 the state, so each of the four rules reads
    // "#name:state{...}"; for the plain state, %1 is empty.
    return rule.arg(QString(), QStringLiteral("btn1.png"), QStringLiteral("#666666"), objectName)
        + rule.arg(QStringLiteral(":hover"), QStringLiteral("btn1_hov.png"), QStringLiteral("#3876cb"), objectName)
        + rule.arg(QStringLiteral(":pressed"), QStringLiteral("btn1_sel.png"), QStringLiteral("#2d5fa4"), objectName)
        + rule.arg(QStringLiteral(":disabled"), QStringLiteral("btn1_dis.png"), QStringLiteral("#cccccc"), objectName);
}

void QPushButtonEx::KeepLook(QPushButton* button, QString (*style)(const QString&))
{
    button->setStyleSheet(style(button->objectName()));
    // The sheet names the button, so it follows the name; a sheet of the caller's own stays.
    auto applied = std::make_shared<QString>(button->styleSheet());
    // The lambda shares the last applied sheet. A rename rebuilds the sheet only if the current
    // sheet is still that one, so a sheet the caller has set since is left alone.
    QObject::connect(button, &QObject::objectNameChanged, button, [button, style, applied](const QString& name) {
        if (button->styleSheet() != *applied) return;
        button->setStyleSheet(style(name));
        *applied = button->styleSheet();
    });
}

QString QPushButtonEx::BlueStyle(const QString& objectName)
{
    const QString rule = QStringLiteral("#%1%2{border-image:url(:/Lumo/Resources/btn/%3) 2;border-width:2;}");
    return rule.arg(objectName, QString(), QStringLiteral("btn.png"))
        + rule.arg(objectName, QStringLiteral(":hover"), QStringLiteral("btn_hov.png"))
        + rule.arg(objectName, QStringLiteral(":pressed"), QStringLiteral("btn_sel.png"))
        + rule.arg(objectName, QStringLiteral(":pressed:hover"), QStringLiteral("btn_sel.png"))
        + rule.arg(objectName, QStringLiteral(":disabled"), QStringLiteral("btn_dis.png"))
        + QStringLiteral("#%1{border-radius:2px;color:white;font-size:14px;font-family:Segoe UI;}").arg(objectName);
}

void QPushButtonEx::InitLook()
{
    setObjectName(QStringLiteral("QPushButtonEx"));
    KeepLook(this, &QPushButtonEx::LightStyle);
    // If the connection fails, the kit font is not set either.
    if (!connect(this, SIGNAL(clicked()), this, SLOT(OnClickedBtn())))
        return;
    QKitStyle::SetKitFont(this, 14);
}

void QPushButtonEx::SetIndex(int nIndex)
{
    m_nIndex = nIndex;
}

void QPushButtonEx::OnClickedBtn()
{
    emit SigOnClickedButton(m_nIndex);
}
