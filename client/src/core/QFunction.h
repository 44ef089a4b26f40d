// The client's process-wide utilities: the two error tables, the message hub of the message-log
// dock, the camera-id counter and small text helpers.
#ifndef QFUNCTION_H
#define QFUNCTION_H

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdio>

#include "LumoClientTypes.h"

class QWidget;

class QFunction : public QObject {
    Q_OBJECT
public:
    static QFunction* Instance();
    static void Release();

    // Message hub: any thread; the message-log dock receives SigShowMessage.
    void InsertMessageLog(_MESSAGE_LOG_LEVEL_ eLevel, QString strSource, QString strMsg);
    void ShowStatusBarMsg(QString const& strMsg, int nTimeout);

    // A modal message dialog (parent, message, details, title, icon type); defined by the widget
    // kit next to its message dialog, so the core needs no widget.
    static int ShowMessage(QWidget* pParent, QString strMsg, QString strDetail, QString strTitle, int nIconType);

    // Error tables.
    static int GenerateLumoErrCode(int nResult);
    static QString GenerateCameraOperateError(int nErrorCode);

    // Camera ids 1, 2, 3, ...; never reused within a process.
    static long GetCameraIDIndex();

    // Text utilities.
    unsigned int GetIP(QString strIP);
    static QString GetIP(unsigned int nIP);
    static QString GetMacAddr(unsigned long long nMac);
    static QString Int2HexNumberQString(int nValue);
    bool CheckIsNumber(QString strText);
    bool CheckIPAddress(QString strIP);
    bool CheckSubNetMask(QString strMask);
    static float QString2Float(QString strText);
    static QString CharsToQString(char* pText, int nLength);
    static void QStringToChars(QString& strText, char* pBuffer, int nSize);
    static void RemoveIllegalChar(QString& strText);
    static void InsertDbgViewLog(QString strText);
    static void InsertLogToText(QString strText);
    static long long LM_GetMilliseconds();

signals:
    void SigShowMessage(int nMsgLogLevel, QString strSource, QString strMsg);
    void SigShowStatusBarMsg(QString message, int timeout);

private:
    QFunction();
    ~QFunction() override;

    FILE* m_pLogFile;

    static QFunction* ms_pSingleFunction;
    static std::atomic<long> ms_lCameraIDIndex;
    static wchar_t* m_pWideChars;
    static long lDataLen;
};

// A firewall probe the main window holds; it always reports an open firewall.
class CTestFireWall {
public:
    CTestFireWall() {}
    ~CTestFireWall() {}
    bool IsFirWallOpened() { return true; }
};

#endif
