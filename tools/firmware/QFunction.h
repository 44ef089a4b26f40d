// The updater's error tables: a library result code to an updater error code, and that code to
// a sentence for the user. They add the firmware-upgrade codes to the client's tables and differ in
// some texts, so they live in their own namespace beside the client's QFunction, which the widget
// kit brings into the same program.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace Updater {

class QFunction {
    Q_DECLARE_TR_FUNCTIONS(QFunction)
public:
    static int GenerateLumoErrCode(int nResult);
    static QString GenerateCameraOperateError(int nErrorCode);
};

}  // namespace Updater
