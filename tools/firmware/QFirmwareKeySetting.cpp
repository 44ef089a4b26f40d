/*
 * Turns the installation's key setting into the FIRM_KEY_LEN-byte key the package codec needs.
 * Load picks the text, Parse checks and decodes it, and the codec receives the bytes.
 */
#include "QFirmwareKeySetting.h"

#include <QCoreApplication>
#include <QSettings>

#include "FirmwareCodec.h"

QByteArray QFirmwareKeySetting::Parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() != int(FIRM_KEY_LEN) * 2) return QByteArray();
    // Every character must be an ASCII hex digit. The 0x7F test keeps non-ASCII values away from
    // isxdigit, and fromHex would otherwise silently skip bad characters.
    for (const QChar c : trimmed)
        if (c.unicode() > 0x7F || !isxdigit(c.unicode())) return QByteArray();
    return QByteArray::fromHex(trimmed.toLatin1());
}

bool QFirmwareKeySetting::Load(QString* why) {
    QString text = QString::fromLocal8Bit(qgetenv(kEnvironment));
    QString source = QString::fromLatin1(kEnvironment);
    // Only an empty or unset environment variable falls back to the ini file beside the
    // executable; source records which of the two supplied the text for the error message.
    if (text.isEmpty()) {
        QSettings settings(QCoreApplication::applicationDirPath() + '/' + kFile, QSettings::IniFormat);
        text = settings.value(kIniKey).toString();
        source = QString::fromLatin1(kFile);
    }
    if (text.isEmpty()) {
        if (why) *why = QStringLiteral("no firmware package key set (%1 or %2)").arg(kEnvironment, kFile);
        return false;
    }
    QByteArray key = Parse(text);
    if (key.isEmpty()) {
        if (why) *why = QStringLiteral("the firmware package key in %1 is not 64 hexadecimal digits").arg(source);
        return false;
    }
    const bool ok = firm_set_secret_key(reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()));
    // The decoded key is zeroed once it has been handed over, so this copy does not stay in
    // memory.
    key.fill('\0');
    return ok;
}
