#pragma once
#include <QString>

class QWidget;

// Style-sheet pieces several kit controls share.
namespace QKitStyle
{
// The thin image scroll bars: vertical rules, then horizontal rules (type selectors).
QString ScrollBarRules();
// The resource path of a kit image, as used inside url(...).
inline QString Img(const char* path) { return QStringLiteral(":/Lumo/Resources/") + QLatin1String(path); }
}

namespace QKitStyle
{
// The icon of a message type (0 information, 1 error, 2 warning); empty for other types.
QString MessageIcon(int iconType);
// A grey button strip's background (rgb(244, 244, 244), painted by the palette).
void PaintButtonStrip(QWidget* strip);
// Deletes what p points to and clears it.
template <typename T>
void DeleteAndClear(T*& p)
{
    delete p;
    p = nullptr;
}
}
