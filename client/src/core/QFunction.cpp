/*
 * A lazily created singleton relays log messages and status-bar text by signal, while static
 * helpers turn camera result codes into client codes and translated messages, convert between
 * dotted IPv4 text and 32-bit values, format MAC addresses and check address input. CharsToQString
 * decodes multibyte text through one class-wide wide-character buffer that grows on demand, is
 * guarded by a file-local mutex and is freed by Release. Camera ids come from an atomic counter
 * shared by all threads.
 */
#include "QFunction.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <new>

QFunction* QFunction::ms_pSingleFunction = nullptr;
// Only ever incremented, so ids handed out start at 1.
std::atomic<long> QFunction::ms_lCameraIDIndex{0};
wchar_t* QFunction::m_pWideChars = nullptr;
// Capacity of the wide buffer in characters, not counting the terminator; it only grows.
long QFunction::lDataLen = 64;

namespace {

// The class-wide conversion buffer is not reentrant.
QMutex g_mutexWideChars;

// One row of the code-to-message table; the text is marked for translation but stored
// untranslated.
struct ErrorRow {
    int nCode;
    const char* pText;
};

// Client code to message text (translation context "QFunction").
const ErrorRow kErrorTexts[] = {
    {-1, QT_TRANSLATE_NOOP("QFunction", "Operation failed.")},
    {-2, QT_TRANSLATE_NOOP("QFunction", "Application memory failed.")},
    {-3, QT_TRANSLATE_NOOP("QFunction", "Startup thread failed.")},
    {-4, QT_TRANSLATE_NOOP("QFunction", "Null pointer return.")},
    {-5, QT_TRANSLATE_NOOP("QFunction", "Failed to create the device.")},
    {-6, QT_TRANSLATE_NOOP("QFunction", "Failed to connect the camera.")},
    {-7, QT_TRANSLATE_NOOP("QFunction", "Failed to get the XML file.")},
    {-8, QT_TRANSLATE_NOOP("QFunction", "Failed to get the frame data.")},
    {-9, QT_TRANSLATE_NOOP("QFunction", "Failed to start capturing.")},
    {-10, QT_TRANSLATE_NOOP("QFunction", "Failed to stop capturing.")},
    {-11, QT_TRANSLATE_NOOP("QFunction", "Failed to get TL proxy.")},
    {-12, QT_TRANSLATE_NOOP("QFunction", "Failed to generate node mapping.")},
    {-13, QT_TRANSLATE_NOOP("QFunction", "Failed to display the image in the specified region of selected window.")},
    {-14, QT_TRANSLATE_NOOP("QFunction", "Failed to get the color.")},
    {-15, QT_TRANSLATE_NOOP("QFunction", "Failed to get the device information.")},
    {-16, QT_TRANSLATE_NOOP("QFunction", "Opening XML file failed.")},
    {-17, QT_TRANSLATE_NOOP("QFunction", "The live view is not enabled.")},
    {-18, QT_TRANSLATE_NOOP("QFunction", "Pixel format is not supported.")},
    {-19, QT_TRANSLATE_NOOP("QFunction", "Saving picture failed.")},
    {-20, QT_TRANSLATE_NOOP("QFunction", "Pixel format is not supported.")},
    {-21, QT_TRANSLATE_NOOP("QFunction", "Failed to create handle of stream media library.")},
    {-22, QT_TRANSLATE_NOOP("QFunction", "The device is unreachable. Please modify its IP address with IP configurator.")},
    {-23, QT_TRANSLATE_NOOP("QFunction", "Please ensure that device is inserted in the USB 3.0 port of the PC.")},
    {-24, QT_TRANSLATE_NOOP("QFunction", "No frame data.")},
    {-25, QT_TRANSLATE_NOOP("QFunction", "File operation failed.Please make sure HDD is not full.")},
    {-26, QT_TRANSLATE_NOOP("QFunction", "Invalid path.")},
    {-27, QT_TRANSLATE_NOOP("QFunction", "No permission.")},
    {-28, QT_TRANSLATE_NOOP("QFunction", "No support image format.")},
    {-50, QT_TRANSLATE_NOOP("QFunction", "Incorrect or invalid handle.")},
    {-51, QT_TRANSLATE_NOOP("QFunction", "Not supported.")},
    {-52, QT_TRANSLATE_NOOP("QFunction", "Buffer is full.The resolution is not supported.")},
    {-53, QT_TRANSLATE_NOOP("QFunction", "Calling function error.")},
    {-54, QT_TRANSLATE_NOOP("QFunction", "Incorrect parameters.")},
    {-55, QT_TRANSLATE_NOOP("QFunction", "Failed to get the resource..")},
    {-56, QT_TRANSLATE_NOOP("QFunction", "Network error. Please modify the camera IP address with IP configurator to ensure the camera is reachable.")},
    {-57, QT_TRANSLATE_NOOP("QFunction", "No data.")},
    {-58, QT_TRANSLATE_NOOP("QFunction", "Precondition error or the running environment has changed. Please ensure that the device is not in use.")},
    {-59, QT_TRANSLATE_NOOP("QFunction", "Packet error.")},
    {-60, QT_TRANSLATE_NOOP("QFunction", "Version error. Please ensure the driver version and SDK version match exactly.")},
    {-61, QT_TRANSLATE_NOOP("QFunction", "IP address conflicted. Please check whether there is camera with the same IP address in the subnet.")},
    {-70, QT_TRANSLATE_NOOP("QFunction", "GenIcam: General error.")},
    {-71, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Invalid parameter.")},
    {-72, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Parameter is out of range.")},
    {-73, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Attribute error.")},
    {-74, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Running environment error.")},
    {-75, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Logical error.")},
    {-76, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Access permission error.")},
    {-77, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Timeout.")},
    {-78, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Transforming error.")},
    {-100, QT_TRANSLATE_NOOP("QFunction", "Not supported.")},
    {-101, QT_TRANSLATE_NOOP("QFunction", "Invalid address.")},
    {-102, QT_TRANSLATE_NOOP("QFunction", "The address is read only.")},
    {-103, QT_TRANSLATE_NOOP("QFunction", "Failed to get the permission. The device is in use.")},
    {-104, QT_TRANSLATE_NOOP("QFunction", "Failed to connect the camera. Network error.")},
    {-105, QT_TRANSLATE_NOOP("QFunction", "Unknown error. Failed to connect the camera.")},
};

// One row mapping a camera result code to a client code.
struct ResultRow {
    unsigned int nResult;
    int nCode;
};

// Camera-control result code to client code; every other code is -105.
const ResultRow kResultCodes[] = {
    {0x80000000u, -50}, {0x80000001u, -51}, {0x80000002u, -52}, {0x80000003u, -53}, {0x80000004u, -54},
    {0x80000006u, -55}, {0x80000206u, -56}, {0x80000007u, -57}, {0x80000008u, -58}, {0x80000205u, -59},
    {0x80000009u, -60}, {0x80000221u, -61}, {0x80000100u, -70}, {0x80000101u, -71}, {0x80000102u, -72},
    {0x80000103u, -73}, {0x80000104u, -74}, {0x80000105u, -75}, {0x80000106u, -76}, {0x80000107u, -77},
    {0x80000108u, -78}, {0x80000200u, -100}, {0x80000201u, -101}, {0x80000202u, -102}, {0x80000203u, -103},
    {0x80000204u, -104},
};

// Splits dotted text into exactly four parts of digits, each at most 255; false otherwise.
bool DottedParts(const QString& strText, int nParts[4]) {
    if (strText.isEmpty()) return false;
    // Empty parts are kept, so "1..2.3" fails on its empty part and "192.168.1" fails on its
    // count.
    const QStringList parts = strText.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty()) return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        // A part too long for an integer is no 0: it is refused like any other above 255.
        bool ok = false;
        // Only digits reach toUInt, so signs and spaces are already refused; "256" fails here.
        const uint value = part.toUInt(&ok);
        if (!ok || value > 255) return false;
        nParts[i] = int(value);
    }
    return true;
}

}  // namespace

QFunction::QFunction() : QObject(nullptr), m_pLogFile(nullptr) {}

QFunction::~QFunction() {
    if (m_pLogFile) fclose(m_pLogFile);
}

QFunction* QFunction::Instance() {
    if (!ms_pSingleFunction) {
        // A throwing allocation leaves the pointer null, so callers must check the result.
        try {
            ms_pSingleFunction = new QFunction();
        } catch (...) {
            ms_pSingleFunction = nullptr;
        }
    }
    return ms_pSingleFunction;
}

void QFunction::Release() {
    delete ms_pSingleFunction;
    ms_pSingleFunction = nullptr;
    // The buffer is freed under the same mutex CharsToQString holds while it uses it.
    QMutexLocker lock(&g_mutexWideChars);
    delete[] m_pWideChars;
    m_pWideChars = nullptr;
}

void QFunction::InsertMessageLog(_MESSAGE_LOG_LEVEL_ eLevel, QString strSource, QString strMsg) {
    // The level reaches listeners as an int.
    emit SigShowMessage(static_cast<int>(eLevel), strSource, strMsg);
}

void QFunction::ShowStatusBarMsg(QString const& strMsg, int nTimeout) { emit SigShowStatusBarMsg(strMsg, nTimeout); }

int QFunction::GenerateLumoErrCode(int nResult) {
    // The int is compared as unsigned, so a negative result matches the row with the same bit
    // pattern; any code not listed gives -105.
    for (const ResultRow& row : kResultCodes)
        if (row.nResult == static_cast<unsigned int>(nResult)) return row.nCode;
    return -105;
}

QString QFunction::GenerateCameraOperateError(int nErrorCode) {
    // Codes missing from the table, such as -29, get the text for -1.
    for (const ErrorRow& row : kErrorTexts)
        if (row.nCode == nErrorCode) return QCoreApplication::translate("QFunction", row.pText);
    return QCoreApplication::translate("QFunction", "Operation failed.");
}

// Pre-increment on the atomic, so two threads never get the same id.
long QFunction::GetCameraIDIndex() { return ++ms_lCameraIDIndex; }

unsigned int QFunction::GetIP(QString strIP) {
    if (strIP.isEmpty()) return 0;
    QString rest = strIP;
    unsigned int parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const int dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            parts[i] = static_cast<unsigned int>(rest.toInt());
        } else {
            parts[i] = static_cast<unsigned int>(rest.left(dot).toInt());
            rest = rest.mid(dot + 1);
        }
    }
    parts[3] = static_cast<unsigned int>(rest.toInt());
    // High byte first: the first part lands in bits 24 to 31.
    return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

QString QFunction::GetIP(unsigned int nIP) {
    return QString("%1.%2.%3.%4").arg(nIP >> 24 & 0xFF).arg(nIP >> 16 & 0xFF).arg(nIP >> 8 & 0xFF).arg(nIP & 0xFF);
}

QString QFunction::GetMacAddr(unsigned long long nMac) {
    // Only the low 48 bits are shown, high byte first, as upper-case hex pairs joined by colons.
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", static_cast<unsigned>(nMac >> 40 & 0xFF),
                             static_cast<unsigned>(nMac >> 32 & 0xFF), static_cast<unsigned>(nMac >> 24 & 0xFF),
                             static_cast<unsigned>(nMac >> 16 & 0xFF), static_cast<unsigned>(nMac >> 8 & 0xFF),
                             static_cast<unsigned>(nMac & 0xFF));
}

QString QFunction::Int2HexNumberQString(int nValue) {
    // Negative values show their two's-complement bits, so -1 gives "0xffffffff".
    return QString::asprintf("0x%x", static_cast<unsigned int>(nValue));
}

bool QFunction::CheckIsNumber(QString strText) {
    // Digits only; an empty string passes.
    for (QChar c : strText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool QFunction::CheckIPAddress(QString strIP) {
    int parts[4];
    if (!DottedParts(strIP, parts)) return false;
    // Besides the form, the first part must be 1 to 223 and not 127, which keeps out 0, loopback
    // and the multicast or reserved class D and E addresses.
    return parts[0] >= 1 && parts[0] < 224 && parts[0] != 127;
}

bool QFunction::CheckSubNetMask(QString strMask) {
    int parts[4];
    // Only the dotted form and the 0 to 255 range are checked.
    return DottedParts(strMask, parts);
}

float QFunction::QString2Float(QString strText) { return static_cast<float>(strText.toDouble() + 1e-8); }

QString QFunction::CharsToQString(char* pText, int nLength) {
    // Null text, a length below 1 or a length above 0x800000 gives an empty string.
    if (!pText || nLength < 1 || nLength > 0x800000) return QString();
    QMutexLocker lock(&g_mutexWideChars);
    // The buffer grows to nLength plus a terminator and never shrinks. Example: a first call with
    // 100 allocates 101 characters and sets lDataLen to 100; a later call with 40 reuses it.
    if (!m_pWideChars || nLength > lDataLen) {
        const long length = nLength > lDataLen ? nLength : lDataLen;
        wchar_t* pBuffer = new (std::nothrow) wchar_t[length + 1];
        if (!pBuffer) return QString();
        std::memset(pBuffer, 0, sizeof(wchar_t) * (length + 1));
        delete[] m_pWideChars;
        m_pWideChars = pBuffer;
        lDataLen = length;
    }
    // Decode in the environment's character set, without touching the process-wide locale.
    locale_t envLocale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    locale_t previous = envLocale ? uselocale(envLocale) : static_cast<locale_t>(0);
    // Decoding stops at the first NUL within nLength bytes.
    const size_t bytes = strnlen(pText, static_cast<size_t>(nLength));
    std::mbstate_t state{};
    const char* pIn = pText;
    size_t count = 0;
    // count stays at most nLength, so the terminator below fits in the nLength + 1 characters
    // allocated.
    while (count < static_cast<size_t>(nLength) && static_cast<size_t>(pIn - pText) < bytes) {
        wchar_t wc = 0;
        const size_t used = std::mbrtowc(&wc, pIn, bytes - static_cast<size_t>(pIn - pText), &state);
        // An invalid or incomplete sequence ends the text there; characters decoded before it are
        // kept.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) break;
        m_pWideChars[count++] = wc;
        pIn += used;
    }
    m_pWideChars[count] = 0;
    if (envLocale) {
        // Restores the thread's previous locale before freeing the temporary one.
        uselocale(previous);
        freelocale(envLocale);
    }
    // The build fails where wchar_t is not 32 bits wide.
    static_assert(sizeof(wchar_t) == sizeof(uint), "wide characters are UCS-4 here");
    // fromUcs4 copies the characters, so the shared buffer may be reused once the lock is
    // released.
    return QString::fromUcs4(reinterpret_cast<const uint*>(m_pWideChars), static_cast<int>(count));
}

void QFunction::QStringToChars(QString& strText, char* pBuffer, int nSize) {
    if (!pBuffer || nSize < 1) return;
    const QByteArray bytes = strText.toLocal8Bit();
    // Copies at most nSize - 1 bytes of the local 8-bit encoding.
    const int count = qMin(bytes.size(), nSize - 1);
    std::memcpy(pBuffer, bytes.constData(), static_cast<size_t>(count));
}

void QFunction::RemoveIllegalChar(QString& strText) {
    static const char kIllegal[] = "%/:?>\\'\"*<|";
    // Every occurrence of each listed character is removed, so "a:b?c" becomes "abc".
    for (const char* p = kIllegal; *p; ++p) strText.remove(QLatin1Char(*p), Qt::CaseSensitive);
}

void QFunction::InsertDbgViewLog(QString) {}

void QFunction::InsertLogToText(QString) {}

long long QFunction::LM_GetMilliseconds() { return 0; }
