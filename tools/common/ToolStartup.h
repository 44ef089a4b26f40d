// Start-up shared by the two tools: one instance per user, font, language, plug-in path, window.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The running executable's file name from /proc/self/exe; empty when it cannot be read.
QString currentExeName();

// Folder of the single-instance lock: the user's runtime folder ($XDG_RUNTIME_DIR, then
// /run/user/<uid>) when it is a private folder of this user, /var/run (by its real path) for
// root, else Qt's private runtime folder. Empty when none can be had.
QString singleInstanceLockDir();

// Takes the lock "<lock dir>/<exe name>.pid" and keeps it for the life of the process. False when
// another instance holds it; a lock file that cannot be opened or written ends the process (1).
bool runSingleInstance();

// The translation file loaded for language 1 (e.g. "lumo_firmware_updater_en.qm").
void SetToolTranslationFile(const QString& fileName);
// "Common/Language" of LangConfig.ini in the application folder (0 when missing).
bool GetCurLanguageVersion(int& nLanguage);
// 1: install the tool's and Qt's Chinese translations (true when both loaded); 0: remove them.
bool SetLanguageVersion(int nLanguage);
// "CH" selects language 1, "ENG" language 0; anything else changes nothing.
void ApplyLanguageArgument(const QString& argument);
// segoeui.ttf of the application folder at 13 points, else "Fangsong Ti".
void InitializeFont();
// Qt plug-ins come from <application folder>/plugins, never from the working folder.
void InitializeCodec();
// Moves the window to the middle of the whole desktop.
void CentreOnDesktop(QWidget* window);

struct ToolStartupInfo {
    QString translationFile;
    QString windowIcon;
};

// The whole start-up of a tool: the lock before anything else ("Process is already running" and
// 1 when another instance runs), then the application, the window from makeWindow, the loop.
int RunTool(int& argc, char** argv, const ToolStartupInfo& info,
            const std::function<std::unique_ptr<QWidget>()>& makeWindow);
