/*
 * Stores a lookup-table curve as plain text and reads it back. Format writes each point's x and
 * then its y on separate lines; Parse reads pairs of lines until the end and accepts only exactly
 * lut::kPoints points. Write and Read wrap these in a QFile and report failures as kCannotOpen or
 * kBadFormat.
 */
#include "QLUTCurveFile.h"

#include <QFile>
#include <QTextStream>

#include "QLUTScale.h"

namespace {

// One coordinate line: a decimal number on the plot.
bool ReadCoordinate(QTextStream& stream, int& nValue) {
    const QString line = stream.readLine();
    bool ok = false;
    nValue = line.toInt(&ok, 10);
    // A line that is not a number, or lies outside 0..kPlotSize inclusive, is rejected.
    return ok && nValue >= 0 && nValue <= lut::kPlotSize;
}

}  // namespace

void QLUTCurveFile::Format(QTextStream& stream, const QVector<QPoint>& points) {
    for (const QPoint& point : points) {
        stream << QString::asprintf("%d", point.x()) << "\r\n";
        stream << QString::asprintf("%d", point.y()) << "\r\n";
    }
}

bool QLUTCurveFile::Parse(QTextStream& stream, QVector<QPoint>& points) {
    QVector<QPoint> read;
    read.reserve(lut::kPoints);
    while (!stream.atEnd()) {
        // Checked before each pair is read, so a file with extra pairs fails as soon as one more
        // pair is found.
        if (read.size() == lut::kPoints) return false;  // more points than a curve has
        int x = 0;
        int y = 0;
        // A trailing x line with no y line fails here, because the empty read that follows does
        // not convert to a number.
        if (!ReadCoordinate(stream, x) || !ReadCoordinate(stream, y)) return false;
        read.append(QPoint(x, y));
    }
    if (read.size() != lut::kPoints) return false;
    // points is only assigned after the whole file has been checked.
    points = read;
    return true;
}

QLUTCurveFile::Result QLUTCurveFile::Write(const QString& strPath, const QVector<QPoint>& points) {
    QFile file(strPath);
    if (strPath.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return kCannotOpen;
    QTextStream stream(&file);
    Format(stream, points);
    stream.flush();
    // A failed write or flush is also reported as kCannotOpen.
    return stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError ? kOk : kCannotOpen;
}

QLUTCurveFile::Result QLUTCurveFile::Read(const QString& strPath, QVector<QPoint>& points) {
    QFile file(strPath);
    if (strPath.isEmpty() || !file.open(QIODevice::ReadOnly)) return kCannotOpen;
    QTextStream stream(&file);
    return Parse(stream, points) ? kOk : kBadFormat;
}
