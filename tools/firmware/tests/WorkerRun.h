// Runs the updater's workers to the end on their own threads and records what they report.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstring>

#include "QDeviceManager.h"
#include "QRefreshThread.h"
#include "QUpgradeThread.h"

namespace fwtest {

// One message as the worker emitted it: title, content and detail.
struct Message {
    QString title, content, detail;
};

// Everything one upgrade run reported; order holds "msg", "end" and "refresh" in the order they
// were emitted.
struct UpgradeReport {
    QVector<Message> messages;
    QVector<int> progress;
    int ends = 0;
    int refreshes = 0;
    QStringList order;  // "msg", "end", "refresh" in the order they came
};

// Runs a fresh QUpgradeThread to its end and blocks the caller until then. A timeout of 0 or less
// keeps the worker's own limit.
inline UpgradeReport RunUpgrade(QDevice* device, const QString& path, int progressTimeoutSeconds = 0) {
    UpgradeReport report;
    QMutex mutex;
    QUpgradeThread worker;
    if (progressTimeoutSeconds > 0) worker.SetProgressTimeout(progressTimeoutSeconds);
    // The lambdas have no context object, so they run directly on the worker's thread as each
    // signal is emitted; the mutex guards report.
    QObject::connect(&worker, &QUpgradeThread::SigShowMsg, [&](QString t, QString c, QString d) {
        QMutexLocker l(&mutex);
        report.messages.append({t, c, d});
        report.order << "msg";
    });
    QObject::connect(&worker, &QUpgradeThread::SigUpdateProgress, [&](int p) {
        QMutexLocker l(&mutex);
        report.progress.append(p);
    });
    QObject::connect(&worker, &QUpgradeThread::SigEndUpgrade, [&] {
        QMutexLocker l(&mutex);
        ++report.ends;
        report.order << "end";
    });
    QObject::connect(&worker, &QUpgradeThread::SigRefresh, [&] {
        QMutexLocker l(&mutex);
        ++report.refreshes;
        report.order << "refresh";
    });
    worker.SetThreadInfo(device, path);
    worker.start();
    // wait() returns only after run() has ended. The report is then complete, and nothing uses the
    // locals captured by reference afterwards.
    worker.wait();
    return report;
}

// What one refresh pass emitted: the rows, plus counts and order of clears and ends.
struct RefreshReport {
    QVector<QDevice*> rows;
    int clears = 0;
    int ends = 0;
    QStringList order;
};

// One refresh pass into the manager; the devices live as long as the thread object.
inline RefreshReport RunRefresh(QRefreshThread& thread, QDeviceManager& manager) {
    RefreshReport report;
    QMutex mutex;
    auto a = QObject::connect(&thread, &QRefreshThread::SigAddOneRow, [&](QDevice* d) {
        QMutexLocker l(&mutex);
        report.rows.append(d);
        report.order << "row";
    });
    auto b = QObject::connect(&thread, &QRefreshThread::SigClearList, [&] {
        QMutexLocker l(&mutex);
        ++report.clears;
        report.order << "clear";
    });
    auto c = QObject::connect(&thread, &QRefreshThread::SigEndThread, [&] {
        QMutexLocker l(&mutex);
        ++report.ends;
        report.order << "end";
    });
    // The devices reported belong to the thread object, so rows stays valid only as long as thread
    // exists.
    thread.SetThreadInfo(&manager);
    thread.start();
    thread.wait();
    // The lambdas capture this call's locals by reference. Disconnecting stops a later pass on the
    // same thread from writing into a report that no longer exists.
    QObject::disconnect(a);
    QObject::disconnect(b);
    QObject::disconnect(c);
    return report;
}

}  // namespace fwtest
