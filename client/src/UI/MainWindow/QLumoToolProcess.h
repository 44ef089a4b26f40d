// The tool programs the client started, by process id. Only these processes are ever ended,
// and only while /proc still shows them running the tool's own executable; a tool that ends is
// reaped.
#ifndef QLUMOTOOLPROCESS_H
#define QLUMOTOOLPROCESS_H

#include <QList>
#include <QString>
#include <QStringList>

class QLumoToolProcess {
public:
    // Starts application directory + "/" + strName in a session of its own, in that directory,
    // with the arguments; false when it could not be started (nothing is then remembered).
    static bool Start(const QString& strName, const QStringList& args);
    // Ends the remembered processes of the tool that still run its executable; true when one was.
    static bool End(const QString& strName);
    // The remembered process ids of the tool (those that were started and have not ended).
    static QList<qint64> Pids(const QString& strName);
    // The executable a tool name stands for.
    static QString ExecutablePath(const QString& strName);
    // Whether /proc/<pid>/exe is the given executable.
    static bool RunsExecutable(qint64 nPid, const QString& strExecutable);
};

#endif
