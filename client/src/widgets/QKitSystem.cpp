#include "QKitSystem.h"

#include <cstring>
#include <string>
#include <sys/utsname.h>

bool QKitSystem::TextNamesUbuntu(const char* text)
{
    return text && std::strstr(text, "Ubuntu") != nullptr;
}

bool QKitSystem::IsUbuntu()
{
    // The fields "uname -a" prints, read once from the kernel instead of a process per dialog.
    static const bool s_bUbuntu = [] {
        struct utsname u;
        if (uname(&u) != 0)
            return false;
        std::string text = std::string(u.sysname) + ' ' + u.nodename + ' ' + u.release + ' ' + u.version + ' ' + u.machine;
        return TextNamesUbuntu(text.c_str());
    }();
    return s_bUbuntu;
}
