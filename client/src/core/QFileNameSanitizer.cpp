/*
 * Maps control characters, separators and other reserved characters to underscores, then trims,
 * drops leading dots and keeps at most 127 characters, falling back when nothing is left.
 */
#include "QFileNameSanitizer.h"

QString QFileNameSanitizer::PathComponent(const QString& text, const QString& fallback)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') ||
                         c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('*') ||
                         c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') ||
                         c == QLatin1Char('>') || c == QLatin1Char('|');
        out.append(bad ? QLatin1Char('_') : c);
    }
    out = out.trimmed();
    // Leading dots would make "..", "." or a hidden folder.
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    if (out.size() > 127) out.truncate(127);
    // Example: " .." trims to "..", loses both dots and yields the fallback.
    if (out.isEmpty()) return fallback;
    return out;
}
