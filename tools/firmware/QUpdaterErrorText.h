// The updater's error tables: a library result code to an updater error code, and that code to
// a sentence for the user. They add the firmware-upgrade codes to the client's tables, lack its
// IP-conflict entry and differ in some texts. The texts keep the client's translation context
// "QFunction", so a sentence both programs show translates alike.
#pragma once

#include <QCoreApplication>
#include <QString>

class QUpdaterErrorText {
    Q_DECLARE_TR_FUNCTIONS(QFunction)
public:
    static int GenerateLumoErrCode(int nResult);
    static QString GenerateCameraOperateError(int nErrorCode);
};
