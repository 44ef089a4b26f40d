#pragma once
#include <QString>

class QWidget;

// What the kit needs to know about the desktop it runs on, found out once per process.
class QKitSystem
{
public:
    // True when the kernel's version text names Ubuntu (what "uname -a" would show).
    // The answer is read once and cached: dialogs are built often and must not wait on a process.
    static bool IsUbuntu();
    // The test behind IsUbuntu, for a given version text.
    static bool TextNamesUbuntu(const char* text);
    // Opens a file or folder with the desktop's program for it. When the path does not exist or
    // the desktop has no such program, a message over parent says so and names the path; false.
    static bool OpenWithDesktop(QWidget* parent, const QString& path);
};
