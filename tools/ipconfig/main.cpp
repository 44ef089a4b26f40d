// Lumo_IP_Config: lists the GigE cameras on the host's networks and changes their IP configuration.
#include <memory>

#include "LmResources.h"
#include "MainWidget.h"
#include "ToolStartup.h"

int main(int argc, char* argv[]) {
    LmInitResources();  // the images live in a static archive
    ToolStartupInfo info;
    info.translationFile = QStringLiteral("lumo_ip_configurator_en.qm");
    info.windowIcon = QStringLiteral(":/Lumo_Ip_Configrator/Resources/main.ico");
    return RunTool(argc, argv, info, [] { return std::unique_ptr<QWidget>(new MainWidget()); });
}
