// Shared libraries loaded at run time and unloaded together.
#ifndef QDLLLOADER_H
#define QDLLLOADER_H

#include <QLibrary>
#include <QList>
#include <QString>

class QDllLoader {
public:
    QDllLoader() {}
    ~QDllLoader();

    bool LoadDLL(const QString& strFileName);
    void FreeDLL();

private:
    QDllLoader(const QDllLoader&) = delete;
    QDllLoader& operator=(const QDllLoader&) = delete;

    QList<QLibrary*> m_listLibraries;
};

#endif
