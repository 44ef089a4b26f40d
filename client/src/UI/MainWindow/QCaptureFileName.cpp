/*
 * Works out the format a capture is saved in from its path, and completes a path that lacks a
 * known extension. Only the last path segment is examined, so a dot in a folder name is never
 * taken for an extension.
 */
#include "QCaptureFileName.h"

#include <QRegularExpression>

QString QCaptureFileName::Extension(const QString& strPath) {
    // With no '/', lastIndexOf gives -1 and the whole string is the name: "/a.b/c" gives "c",
    // which has no dot, so the extension is empty.
    const QString name = strPath.mid(strPath.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QCaptureFileName::Format QCaptureFileName::FormatOf(const QString& strPath) {
    const QString extension = Extension(strPath);
    // The comparison is exact, so only lower-case extensions are recognised.
    if (extension == QLatin1String("bmp")) return kBmp;
    if (extension == QLatin1String("jpg")) return kJpeg;
    if (extension == QLatin1String("raw")) return kRaw;
    return kNone;
}

QString QCaptureFileName::Completed(const QString& strPath, const QString& strFilter) {
    if (FormatOf(strPath) != kNone) return strPath;
    // The filter's pattern, whatever its translated description: "(*.jpg)".
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(bmp|jpg|raw)\\b"));
    const QRegularExpressionMatch match = pattern.match(strFilter);
    // For example, "shot" with the filter "JPEG (*.jpg)" gives "shot.jpg". A filter with no known
    // pattern gives "shot.bmp".
    return strPath + "." + (match.hasMatch() ? match.captured(1) : QStringLiteral("bmp"));
}
