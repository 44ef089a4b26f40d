#pragma once
#include <QString>

// Style-sheet pieces several kit controls share.
namespace QKitStyle
{
// The thin image scroll bars: vertical rules, then horizontal rules (type selectors).
QString ScrollBarRules();
// The resource path of a kit image, as used inside url(...).
inline QString Img(const char* path) { return QStringLiteral(":/Lumo/Resources/") + QLatin1String(path); }
}
