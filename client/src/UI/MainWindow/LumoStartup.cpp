/*
 * Prepares the process before and around the main window, and shuts it down afterwards. Plug-in
 * and library search paths are limited to absolute locations plus the executable's directory. The
 * application font is loaded from a file beside the executable, with a named fallback. Shut-down
 * ends the helper tools, then releases the singletons.
 */
#include "LumoStartup.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "QCameraContainer.h"
#include "QClassfiedFeatureManager.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "QLumoToolProcess.h"

void SanitizePluginEnvironment() {
    QStringList kept;
    // Entries are split on ':' and any that are not absolute are dropped.
    for (const QString& p : QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(p)) kept << p;
    // When no entry is absolute, the variable is removed rather than set to an empty string.
    if (kept.isEmpty())
        qunsetenv("QT_PLUGIN_PATH");
    else
        qputenv("QT_PLUGIN_PATH", kept.join(':').toLocal8Bit());
    const QString platform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"));
    // An empty or absolute platform path is left as it is.
    if (!platform.isEmpty() && !QDir::isAbsolutePath(platform)) qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
}

void InitializeCodec() {
    QStringList paths;
    for (const QString& p : QCoreApplication::libraryPaths())
        if (QDir::isAbsolutePath(p)) paths << p;
    QCoreApplication::setLibraryPaths(paths);
    // The executable's directory is added after the filtering, so it is searched besides Qt's
    // absolute paths.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
}

void InitializeFont() {
    const int id = QFontDatabase::addApplicationFont(QCoreApplication::applicationDirPath() + "/segoeui.ttf");
    // addApplicationFont returns -1 when the file is missing or cannot be loaded.
    if (id == -1) {
        QFont font;
        font.setFamily("Fangsong Ti");
        QApplication::setFont(font);
        return;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // A font file that registers no family leaves the default application font in place.
    if (!families.isEmpty()) QApplication::setFont(QFont(families.first(), 13));
}

bool InitLumo() { return QFunction::Instance() != nullptr; }

bool EndToolProcess(QString strName) { return QLumoToolProcess::End(strName); }

void ClearLumo() {
    // The tool processes are ended before the singletons are released.
    EndToolProcess("Lumo_IP_Config");
    EndToolProcess("Lumo_Firmware_Update");
    QFunction::Release();
    QLocalCfg::ReleaseInstance();
    QCameraContainer::ReleaseInstance();
    QClassfiedFeatureManager::ReleaseInstance();
}
