#pragma once
// The programs' images and icons (":/Lumo/Resources/..." and the tools' prefixes) are compiled into
// the LmResources object library. Linking that target registers them when the program loads; a
// program that takes them from a static archive instead calls LmInitResources() once in main().
#include <QtGlobal>

inline void LmInitResources()
{
    Q_INIT_RESOURCE(lumo);
}
