/*
 * Answers two desktop questions. IsUbuntu tests the joined uname fields once, caching the answer
 * in a function-local static for the rest of the process. OpenWithDesktop hands a path to the
 * desktop's handler. When the path is missing or nothing opens it, a modal message over the parent
 * names the path, and the call returns false.
 */
#include "QKitSystem.h"
#include "QShowMessageDlg.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cstring>
#include <string>
#include <sys/utsname.h>

bool QKitSystem::TextNamesUbuntu(const char* text)
{
    // A null text is false; the match is a case-sensitive substring search.
    return text && std::strstr(text, "Ubuntu") != nullptr;
}

bool QKitSystem::IsUbuntu()
{
    // The fields "uname -a" prints, read once from the kernel instead of a process per dialog.
    static const bool s_bUbuntu = [] {
        struct utsname u;
        // A failing uname call is cached as false for the whole process, like any other answer.
        if (uname(&u) != 0)
            return false;
        std::string text = std::string(u.sysname) + ' ' + u.nodename + ' ' + u.release + ' ' + u.version + ' ' + u.machine;
        return TextNamesUbuntu(text.c_str());
    }();
    return s_bUbuntu;
}

bool QKitSystem::OpenWithDesktop(QWidget* parent, const QString& path)
{
    QString text;
    // Existence is checked first, so a missing path gets its own message rather than the "no
    // program" one that openUrl's failure gives.
    if (!QFileInfo::exists(path))
        text = QCoreApplication::translate("QKitSystem", "%1 was not found.").arg(path);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        text = QCoreApplication::translate("QKitSystem", "No program to open %1 was found on this desktop.").arg(path);
    if (text.isEmpty())
        return true;
    QShowMessageDlg box(parent, 0);
    box.SetInfo(text, QString(), QCoreApplication::translate("QKitSystem", "Hint"), 2);
    box.exec(false);
    return false;
}
