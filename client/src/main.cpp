// The client Lumo: application set-up, the main window, the event loop, then shut-down.
#include <QApplication>
#include <QIcon>

#include <memory>

#include "LumoStartup.h"
#include "QLumoMainWindow.h"

int main(int argc, char* argv[]) {
    SanitizePluginEnvironment();
    auto app = std::make_unique<QApplication>(argc, argv);
    InitializeCodec();
    InitializeFont();
    QApplication::setWindowIcon(QIcon(":/Lumo/Resources/Lumo.ico"));
    if (!InitLumo()) return 0;
    auto window = std::make_unique<QLumoMainWindow>(nullptr);
    if (!window->InitWidget()) return 0;
    window->setVisible(true);
    window->show();
    QApplication::exec();
    // The windows go first: they close the camera and stop the threads that use the singletons.
    window.reset();
    ClearLumo();
    return 0;
}
