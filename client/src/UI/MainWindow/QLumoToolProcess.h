// The tool programs the client started, by process id. Only these processes are ever ended,
// and only while /proc still shows them running the tool's own executable. A tool that ends is
// reaped as it ends, by a thread that waits for these processes only (never for children that
// other parts of the program start) and is joined when the program exits.
#ifndef QLUMOTOOLPROCESS_H
#define QLUMOTOOLPROCESS_H

#include <QList>
#include <QString>
#include <QStringList>

class QLumoToolProcess {
public:
    // Starts application directory + "/" + strName in a session of its own, in that directory,
    // with the arguments, holding no descriptor of the client beyond 0 to 2, with no signal
    // blocked or ignored; false when it could not be started (nothing is then remembered).
    static bool Start(const QString& strName, const QStringList& args);
    // Forgets the remembered processes of the tool, ends those that still run its executable and
    // returns once they are reaped; true when one was ended.
    static bool End(const QString& strName);
    // The remembered process ids of the tool (those that were started and have not ended).
    static QList<qint64> Pids(const QString& strName);
    // The executable a tool name stands for.
    static QString ExecutablePath(const QString& strName);
    // Whether /proc/<pid>/exe is the given executable.
    static bool RunsExecutable(qint64 nPid, const QString& strExecutable);
};

#endif
