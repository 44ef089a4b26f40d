// Contrast of what a widget shows, measured on its rendered pixels: the ratio of relative
// luminances as the accessibility guidelines define it (1:1 the same, 21:1 black on white).
#ifndef GUITEST_CONTRAST_H
#define GUITEST_CONTRAST_H

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace guitest {

inline double RelativeLuminance(const QColor& c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

inline double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast of any pixel in the area against the background: that of the ink
// (a glyph, a text) drawn there on it.
inline double InkContrast(const QImage& image, const QRect& area, const QColor& background)
{
    double best = 1.0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), background));
    return best;
}

}  // namespace guitest

#endif
