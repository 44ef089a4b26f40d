/*
 * Owns each library that loaded; one that fails to load is deleted at once, and FreeDLL, also run
 * by the destructor, unloads and deletes all of them.
 */
#include "QDllLoader.h"

QDllLoader::~QDllLoader() { FreeDLL(); }

bool QDllLoader::LoadDLL(const QString& strFileName) {
    QLibrary* pLibrary = new QLibrary(strFileName);
    if (!pLibrary->load()) {
        delete pLibrary;
        return false;
    }
    m_listLibraries.append(pLibrary);
    return true;
}

void QDllLoader::FreeDLL() {
    for (QLibrary* pLibrary : m_listLibraries) {
        pLibrary->unload();
        delete pLibrary;
    }
    m_listLibraries.clear();
}
