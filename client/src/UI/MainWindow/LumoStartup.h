// The client's start-up and shut-down steps around its main window.
#ifndef LUMOSTARTUP_H
#define LUMOSTARTUP_H

#include <QString>

// Before the QApplication exists: plug-in search paths from the environment that are relative
// (so resolved against the working directory) are dropped, so the platform plug-in never comes
// from there.
void SanitizePluginEnvironment();
// Qt plug-ins and libraries are looked up in the application's directory and Qt's own, never
// in a relative (working-directory) location.
void InitializeCodec();
// The application font: segoeui.ttf beside the executable at point size 13, else "Fangsong Ti".
void InitializeFont();
bool InitLumo();
// Ends the tools the client started, then releases the client's singletons. Runs after the
// windows and camera threads that use the singletons are gone.
void ClearLumo();
bool EndToolProcess(QString strName);

#endif
