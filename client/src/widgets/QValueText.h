#pragma once
#include <QCoreApplication>
#include <QString>

// The one reading of what a user typed into a value editor: the whole text must be the number
// (blanks around it aside), or it is no value at all and nothing is written. Also the one note
// in the message log when an editor keeps something other than what was typed.
class QValueText
{
    Q_DECLARE_TR_FUNCTIONS(QValueText)
public:
    // What became of the value an editor kept: written on at once (a camera's feature), or only
    // held in its box until the user applies it (an options page until OK, the ROI page until
    // Apply). The log line says which.
    enum Outcome { Written, Held };

    // Decimal integer with an optional sign; a longer run of digits saturates to the 64-bit range.
    static bool ToInteger(const QString& strText, long long& nValue);
    // Finite decimal number, with or without a fraction or exponent.
    static bool ToFloat(const QString& strText, double& fValue);
    // Hexadecimal digits, with or without "0x", up to 0xFFFFFFFF.
    static bool ToHex32(const QString& strText, unsigned int& nValue);
    // The fewest digits that read back as the same number (so the value whole, never rounded to
    // six digits), without an exponent for numbers of everyday size.
    static QString FloatText(double fValue);
    // Logs "name: kept written instead of typed." or "name: set to kept instead of typed." (without
    // the name when it is empty).
    static void LogAdjusted(const QString& strName, const QString& strTyped, const QString& strKept, Outcome eOutcome);
    // Logs as LogAdjusted when the typed text is a number and the editor, once the edit was handled
    // (clamped, put on a grid, written and read back), shows another number or none.
    static void LogIfNumberChanged(const QString& strName, const QString& strTyped, const QString& strShown,
                                   Outcome eOutcome);
    // Logs as LogAdjusted when the typed text is a number other than the one the editor kept.
    static void LogIfFloatChanged(const QString& strName, const QString& strTyped, double fKept, Outcome eOutcome);
};
