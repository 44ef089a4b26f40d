#pragma once
// The programs' images and icons (":/Lumo/Resources/..." and the tools' prefixes) are compiled into
// the object library LmResources. A program that links LmWidgetKit gets them with the kit and
// needs nothing more. Anything that links LmResources itself into a static archive must call
// LmInitResources() once (after QApplication), or the archive member holding them is dropped.
#include <QtGlobal>

inline void LmInitResources()
{
    Q_INIT_RESOURCE(lumo);
}
