// What the client's two text-fit walks share: where the program keeps its files, and the texts
// the client cuts short on purpose.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "TextFitCheck.h"

namespace textfit {

inline QString AppDir() { return QCoreApplication::applicationDirPath(); }

// Camera names in the Device dock and the log's lines in the Log dock are cut short with their
// whole text one hover away, in docks the user sizes.
inline const Options kClientOptions{{}, {"QDevListWidget", "QMessageLogWidget"}};

}  // namespace textfit
