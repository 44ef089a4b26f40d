// The file a single capture is written to, and how: the file name's own extension (the text
// after the last "." of the name, never of a folder above it) says the format. A name without
// one of the known extensions takes that of the type chosen in the save dialog.
#ifndef QCAPTUREFILENAME_H
#define QCAPTUREFILENAME_H

#include <QString>

class QCaptureFileName {
public:
    enum Format { kNone = -1, kBmp = 0, kJpeg = 1, kRaw = 2 };

    // The extension of the path's file name, without its dot; empty when the name has no dot.
    static QString Extension(const QString& strPath);
    // The format the path's own extension names; kNone for any other extension.
    static Format FormatOf(const QString& strPath);
    // The path as written: unchanged when its extension names a format, else with the extension
    // the dialog's chosen filter names ("Images (*.jpg)" gives ".jpg"), ".bmp" when it names none.
    static QString Completed(const QString& strPath, const QString& strFilter);
};

#endif
