// Camera names and other outside text become one path component: no separators, no "." or
// "..", no control characters, and never empty.
#ifndef QFILENAMESANITIZER_H
#define QFILENAMESANITIZER_H

#include <QString>

class QFileNameSanitizer
{
public:
    static QString PathComponent(const QString& text, const QString& fallback = QStringLiteral("Camera"));
};

#endif
