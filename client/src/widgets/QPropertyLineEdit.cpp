#include "QPropertyLineEdit.h"
#include "QKitStyle.h"
#include "QFunction.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <cstring>
#include <limits>

namespace
{
enum Kind { KindString = 0, KindFloat, KindInteger, KindHex, KindIPv4, KindMask, KindMac };

// How far inside its range a typed float is kept.
const double kFloatMargin = 0.001;

// Four dotted parts of one to three digits: a part too long for a number is refused here rather
// than read as 0 by the general validator.
bool IsStrictDotted(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    return re.match(text).hasMatch();
}

// A netmask is a run of ones followed by zeros.
bool IsContiguousMask(unsigned int nMask)
{
    const unsigned int inverted = ~nMask;
    return (inverted & (inverted + 1u)) == 0;
}

bool IsStrictMac(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return re.match(text).hasMatch();
}

// Bytes cut back to at most nMax, never inside a UTF-8 sequence.
QByteArray CutUtf8(const QByteArray& bytes, int nMax)
{
    if (nMax <= 0)
        return QByteArray();
    if (bytes.size() <= nMax)
        return bytes;
    int n = nMax;
    while (n > 0 && (static_cast<unsigned char>(bytes.at(n)) & 0xC0) == 0x80)
        --n;
    return bytes.left(n);
}
}

QPropertyLineEdit::QPropertyLineEdit(QWidget* parent) : QLineEditEx(parent)
{
    QKitStyle::SetKitFont(this, 14);
}

void QPropertyLineEdit::SetNodeName(QString strNodeName)
{
    m_strNodeName = strNodeName;
}

void QPropertyLineEdit::SetValueName(const QString& strName, QValueText::Outcome eOutcome)
{
    m_strValueName = strName;
    m_eOutcome = eOutcome;
}

void QPropertyLineEdit::SetRange(double fMax, double fMin)
{
    m_fMax = fMax;
    m_fMin = fMin;
    m_nKind = KindFloat;
    m_eTip = TipFloatRange;
    ShowTip();
}

void QPropertyLineEdit::SetRange(long long nMax, long long nMin)
{
    m_nMax = nMax;
    m_nMin = nMin;
    m_bIntegerRange = true;
    m_nKind = KindInteger;
    m_eTip = TipIntegerRange;
    ShowTip();
}

void QPropertyLineEdit::SetStringLength(int nLength)
{
    m_nStringLength = nLength;
    m_nKind = KindString;
    m_eTip = TipLength;
    ShowTip();
}

void QPropertyLineEdit::ShowTip()
{
    switch (m_eTip) {
    case TipFloatRange:
        setToolTip(tr("Range: %1 to %2").arg(QString::number(m_fMin, 'f', 6), QString::number(m_fMax, 'f', 6)));
        break;
    case TipIntegerRange:
        setToolTip(tr("Range: %1 to %2").arg(QString::number(m_nMin), QString::number(m_nMax)));
        break;
    case TipLength:
        setToolTip(tr("Length Limit: %1").arg(m_nStringLength > 0 ? m_nStringLength - 1 : m_nStringLength));
        break;
    case TipNone:
        break;
    }
}

void QPropertyLineEdit::changeEvent(QEvent* pEvent)
{
    QLineEditEx::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange)
        ShowTip();
}

void QPropertyLineEdit::SetText(QString text, int nKind)
{
    m_nKind = nKind;
    QString shown = text;
    QFunction* pFunc = QFunction::Instance();
    if (pFunc && nKind >= KindHex && nKind <= KindMac) {
        const long long value = text.toLongLong();
        switch (nKind) {
        case KindHex:
            shown = pFunc->Int2HexNumberQString(static_cast<int>(static_cast<unsigned int>(value)));
            break;
        case KindIPv4:
        case KindMask:
            shown = pFunc->GetIP(static_cast<unsigned int>(value));
            break;
        default:
            shown = pFunc->GetMacAddr(static_cast<unsigned long long>(value));
            break;
        }
    }
    setText(shown);
    m_strLastText = shown;
}

void QPropertyLineEdit::SetFloatText(double fValue)
{
    m_nKind = KindFloat;
    const double shownValue = fValue + 0.003;
    const QString shown = QString::number(shownValue, 'f', 2);
    setText(shown);
    m_strLastText = shown;
}

void QPropertyLineEdit::SaveProperty()
{
    if (m_strNodeName.isEmpty() || text() == m_strLastText)
        return;
    if (m_nKind == KindMac) {
        // Nothing is written for a MAC address; text that is not one goes back to the last value.
        if (!IsStrictMac(text()))
            setText(m_strLastText);
        return;
    }
    if (m_nKind > KindMask)
        return;

    if (m_nKind == KindString) {
        QByteArray bytes = text().toUtf8();
        const int nZero = bytes.indexOf('\0');
        if (nZero >= 0)
            bytes.truncate(nZero);
        if (bytes.size() >= m_nStringLength || m_nStringLength <= 0) {
            const int nKeep = m_nStringLength > 512 ? 511 : m_nStringLength - 1;
            const QString typed = text();
            setText(QString::fromUtf8(CutUtf8(bytes, nKeep)));
            QValueText::LogAdjusted(LogName(), typed, text(), m_eOutcome);
        }
        m_strLastText = text();
        emit SigStringRegPropertyChanged(m_strNodeName, m_strLastText);
        return;
    }

    // A text that is no number (an empty one too) writes nothing; the shown value comes back.
    const QString current = text();
    auto refuse = [this] { setText(m_strLastText); };

    switch (m_nKind) {
    case KindFloat: {
        double typed = 0;
        if (!QValueText::ToFloat(current, typed))
            return refuse();
        // A margin of 0.001 inside each end, where both fit in the range; a narrower range (an
        // exposure in seconds, say) holds the value at its ends instead of stepping outside them.
        double upper = m_fMax - kFloatMargin;
        double lower = m_fMin + kFloatMargin;
        if (lower > upper) {
            upper = m_fMax;
            lower = m_fMin;
        }
        double clamped = typed;
        if (clamped > upper)
            clamped = upper;
        if (lower > clamped)
            clamped = lower;
        // In the node's precision throughout: as a float, a maximum of 33333.334 is 33333.3359375,
        // which the camera refuses, and so is everything clamped below it.
        const double f = clamped;
        // The field shows two decimals of the value; the value is what is written.
        QValueText::LogIfFloatChanged(LogName(), current, f, m_eOutcome);
        SetFloatText(f);
        emit SigPropertyChanged(m_strNodeName, f);
        return;
    }
    case KindInteger: {
        long long n = 0;
        if (!QValueText::ToInteger(current, n))
            return refuse();
        if (n > m_nMax)
            n = m_nMax;
        if (n < m_nMin)
            n = m_nMin;
        setText(QString::number(n));
        m_strLastText = text();
        // A composite owner may put the value on its increment's grid, or write it and show what
        // the camera then holds, before the emit returns: the field shows what was kept.
        QPointer<QPropertyLineEdit> self(this);
        emit SigIntegerPropertyChanged(m_strNodeName, n);
        if (self)
            QValueText::LogIfNumberChanged(LogName(), current, text(), m_eOutcome);
        return;
    }
    case KindHex: {
        if (!QFunction::Instance())
            return;
        unsigned int value = 0;
        if (!QValueText::ToHex32(current, value))
            return refuse();
        // The digits are the 32 bits the editor shows. A range below zero that fits in 32 signed
        // bits is a signed feature's, shown in two's complement (0xfffffffd is -3); otherwise
        // they are a mask's (0xffffffff is 4294967295, never -1), as for a feature whose range
        // is all 64 bits (no bounds given), whose values from 0x80000000 up are its bits.
        const bool bSigned = m_bIntegerRange && m_nMin < 0 && m_nMin >= std::numeric_limits<int>::min() &&
                             m_nMax <= std::numeric_limits<int>::max();
        const qlonglong n = bSigned ? static_cast<qlonglong>(static_cast<int>(value)) : static_cast<qlonglong>(value);
        if (m_bIntegerRange && (n > m_nMax || n < m_nMin))
            return refuse();
        m_strLastText = current;
        emit SigIntegerPropertyChanged(m_strNodeName, n);
        return;
    }
    default: { // IPv4 address or subnet mask
        QFunction* pFunc = QFunction::Instance();
        if (!pFunc)
            return;
        bool bValid = IsStrictDotted(current)
            && (m_nKind == KindIPv4 ? pFunc->CheckIPAddress(current) : pFunc->CheckSubNetMask(current));
        const unsigned int value = bValid ? pFunc->GetIP(current) : 0u;
        if (bValid && m_nKind == KindMask)
            bValid = IsContiguousMask(value);
        if (!bValid)
            return refuse();
        m_strLastText = current;
        emit SigIntegerPropertyChanged(m_strNodeName, static_cast<qlonglong>(value));
        return;
    }
    }
}

void QPropertyLineEdit::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
        SaveProperty();
    QLineEdit::keyPressEvent(pEvent);
}

void QPropertyLineEdit::focusOutEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusOutEvent(pEvent);
    SaveProperty();
}
