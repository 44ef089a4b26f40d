#pragma once
// What the kit needs to know about the desktop it runs on, found out once per process.
class QKitSystem
{
public:
    // True when the kernel's version text names Ubuntu (what "uname -a" would show).
    // The answer is read once and cached: dialogs are built often and must not wait on a process.
    static bool IsUbuntu();
    // The test behind IsUbuntu, for a given version text.
    static bool TextNamesUbuntu(const char* text);
};
