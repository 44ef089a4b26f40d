// Lumo_Firmware_Update: one instance, then the window. The package key is read before any
// package can be listed or cut.
#include <QDebug>

#include "MainWidget.h"
#include "QFirmwareKeySetting.h"
#include "ToolStartup.h"

int main(int argc, char* argv[]) {
    ToolStartupInfo info;
    info.translationFile = QStringLiteral("lumo_firmware_updater_en.qm");
    info.windowIcon = QStringLiteral(":/Lumo_Firmware_Updator/Resources/main.ico");
    return RunTool(argc, argv, info, [] {
        QString why;
        if (!QFirmwareKeySetting::Load(&why)) qWarning().noquote() << why;
        return std::unique_ptr<QWidget>(new MainWidget(nullptr));
    });
}
