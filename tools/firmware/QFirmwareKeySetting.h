// Where the firmware package key comes from: it is a setting of the installation, never part
// of the program. The environment variable LUMO_FIRMWARE_KEY wins over the file
// FirmwareUpdater.ini ([Package] Key) of the application folder; both hold 64 hexadecimal digits.
#pragma once

#include <QString>

class QFirmwareKeySetting {
public:
    static constexpr const char* kEnvironment = "LUMO_FIRMWARE_KEY";
    static constexpr const char* kFile = "FirmwareUpdater.ini";
    static constexpr const char* kIniKey = "Package/Key";

    // Reads the setting and hands the key to the package codec; false (with the reason) when
    // none is set or it is not 32 bytes of hexadecimal text.
    static bool Load(QString* why = nullptr);
    // The 32 key bytes of 64 hexadecimal digits; empty for any other text.
    static QByteArray Parse(const QString& text);
};
