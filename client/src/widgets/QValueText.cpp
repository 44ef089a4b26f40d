/*
 * Parses typed integer, floating-point and hexadecimal text strictly, formats doubles in their
 * shortest exact form, and logs a warning through QFunction when the value a field ends with
 * differs from what the user typed. The Log functions parse both sides with ToInteger first and
 * ToFloat second, so "10" and "10.0" compare as equal numbers, and they use FloatText to show a
 * kept double.
 */
#include "QValueText.h"
#include "QFunction.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

bool QValueText::ToInteger(const QString& strText, long long& nValue)
{
    // Matched against the trimmed text, so surrounding spaces are allowed but inner ones are not.
    static const QRegularExpression re(QStringLiteral("^([+-]?)([0-9]+)$"));
    const QRegularExpressionMatch m = re.match(strText.trimmed());
    if (!m.hasMatch())
        return false;
    bool bOk = false;
    const long long n = strText.trimmed().toLongLong(&bOk, 10);
    // Well-formed but out of range still succeeds, clamped by sign; for example,
    // "99999999999999999999" gives LLONG_MAX and a leading minus gives LLONG_MIN.
    if (bOk)
        nValue = n;
    else
        nValue = m.captured(1) == QLatin1String("-") ? LLONG_MIN : LLONG_MAX;
    return true;
}

bool QValueText::ToFloat(const QString& strText, double& fValue)
{
    // Digits are required: Qt would read "inf" and "nan" as well.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString text = strText.trimmed();
    if (!re.match(text).hasMatch())
        return false;
    bool bOk = false;
    const double f = text.toDouble(&bOk);
    // Rejects text that matches but overflows to infinity, such as "1e400".
    if (!bOk || !std::isfinite(f))
        return false;
    fValue = f;
    return true;
}

bool QValueText::ToHex32(const QString& strText, unsigned int& nValue)
{
    static const QRegularExpression re(QStringLiteral("^(0[xX])?([0-9A-Fa-f]+)$"));
    const QRegularExpressionMatch m = re.match(strText.trimmed());
    if (!m.hasMatch())
        return false;
    bool bOk = false;
    // The prefix is optional, so "ff" and "0xFF" both give 255. More than 32 bits, such as
    // "0x1FFFFFFFF", fails, as does text too long for toULongLong.
    const qulonglong wide = m.captured(2).toULongLong(&bOk, 16);
    if (!bOk || wide > 0xFFFFFFFFull)
        return false;
    nValue = static_cast<unsigned int>(wide);
    return true;
}

QString QValueText::FloatText(double fValue)
{
    // Infinity and NaN use Qt's default formatting.
    if (!std::isfinite(fValue))
        return QString::number(fValue);
    int nDigits = 1;
    // Finds the fewest significant digits, up to 17, whose text reads back as the same double; 0.1
    // needs 1.
    while (nDigits < 17 && QString::number(fValue, 'g', nDigits).toDouble() != fValue)
        ++nDigits;
    // Where the number is of everyday size, the same digits without an exponent.
    const QString strExp = QString::number(fValue, 'e', nDigits - 1);
    // The decimal exponent is taken from the 'e' form. For 1234.5, 5 digits with exponent 3 give 1
    // decimal, "1234.5"; for 0.1, exponent -1 gives 1 decimal, "0.1"; 1e20 falls outside the range
    // and prints as "1e+20".
    const int nExp = strExp.mid(strExp.indexOf(QLatin1Char('e')) + 1).toInt();
    if (fValue == 0 || (nExp >= -6 && nExp < 15))
        return QString::number(fValue, 'f', std::max(0, nDigits - 1 - nExp));
    return QString::number(fValue, 'g', nDigits);
}

void QValueText::LogIfNumberChanged(const QString& strName, const QString& strTyped, const QString& strShown,
                                    Outcome eOutcome)
{
    long long typedInt = 0, shownInt = 0;
    // When both sides are integers they are compared as integers, so values above 2^53 are not
    // rounded through double.
    if (ToInteger(strTyped, typedInt) && ToInteger(strShown, shownInt)) {
        if (typedInt != shownInt)
            LogAdjusted(strName, strTyped.trimmed(), strShown.trimmed(), eOutcome);
        return;
    }
    double typed = 0, shown = 0;
    if (!ToFloat(strTyped, typed))
        return;  // no number: nothing was written
    // A shown text that is not a number counts as a change and is logged.
    if (!ToFloat(strShown, shown) || shown != typed)
        LogAdjusted(strName, strTyped.trimmed(), strShown.trimmed(), eOutcome);
}

void QValueText::LogIfFloatChanged(const QString& strName, const QString& strTyped, double fKept, Outcome eOutcome)
{
    double typed = 0;
    if (!ToFloat(strTyped, typed))
        return;  // no number: nothing was written
    if (typed != fKept)
        LogAdjusted(strName, strTyped.trimmed(), FloatText(fKept), eOutcome);
}

void QValueText::LogAdjusted(const QString& strName, const QString& strTyped, const QString& strKept, Outcome eOutcome)
{
    QFunction* pFunction = QFunction::Instance();
    // With no QFunction instance nothing is logged.
    if (!pFunction)
        return;
    QString strMsg;
    // Held uses the "set to" wording; any other outcome uses "written".
    if (eOutcome == Held)
        strMsg = strName.isEmpty() ? tr("Set to %1 instead of %2.").arg(strKept, strTyped)
                                   : tr("%1: set to %2 instead of %3.").arg(strName, strKept, strTyped);
    else
        strMsg = strName.isEmpty() ? tr("%1 written instead of %2.").arg(strKept, strTyped)
                                   : tr("%1: %2 written instead of %3.").arg(strName, strKept, strTyped);
    pFunction->InsertMessageLog(MESSAGE_LOG_WARNING, QStringLiteral("Lumo"), strMsg);
}
