/*
 * Both constructors share the blue selected-item rule; only the parent-only one also sets a
 * 13-pixel font.
 */
#include "QMenuEx.h"

namespace
{
const char* const kSelectedRule = "QMenuEx::item:selected{background-color:#3e86e3;}";
}

QMenuEx::QMenuEx(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("QMenuEx"));
    setStyleSheet(QStringLiteral("QMenuEx{background-color:#FFFFFF;font-size:13px;font-family:Segoe UI;}")
                  + QLatin1String(kSelectedRule));
}

QMenuEx::QMenuEx(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    setObjectName(QStringLiteral("QMenuEx"));
    setStyleSheet(QStringLiteral("QMenuEx{background-color:#FFFFFF;}") + QLatin1String(kSelectedRule));
}
