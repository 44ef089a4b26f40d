// The lookup-table curve as a text file: one decimal number per CR LF line, for each point first
// its x, then its y, both on the 0..320 plot. A file holds exactly the points the curve editor
// hands out (lut::kPoints), so what one exports the other imports whole.
#ifndef QLUTCURVEFILE_H
#define QLUTCURVEFILE_H

#include <QPoint>
#include <QString>
#include <QVector>

class QTextStream;

class QLUTCurveFile {
public:
    enum Result { kOk = 0, kCannotOpen = 1, kBadFormat = 2 };

    // Truncates or creates the file.
    static Result Write(const QString& strPath, const QVector<QPoint>& points);
    // On any result but kOk the points are left as they were.
    static Result Read(const QString& strPath, QVector<QPoint>& points);

    static void Format(QTextStream& stream, const QVector<QPoint>& points);
    static bool Parse(QTextStream& stream, QVector<QPoint>& points);
};

#endif
