// The Lookup Table page's worker: reads the camera's table into curve points or writes a table
// of (index, value) entries, entry by entry, through the feature gateway. One-shot per task; a
// start while a task runs does nothing. Reports by queued signals only.
#ifndef QLUTTHREAD_H
#define QLUTTHREAD_H

#include <QMutex>
#include <QPoint>
#include <QThread>
#include <QVector>

#include <atomic>

class QLUTThread : public QThread {
    Q_OBJECT
public:
    enum ThreadType { kLoadFromCamera = 0, kSetToCamera = 1, kLoadSilently = 2 };

    explicit QLUTThread(QObject* parent = nullptr);
    // Asks a running task to stop at its next entry and waits for it.
    ~QLUTThread() override;

    void SetThreadType(int nType) { m_nThreadType = nType; }
    // Starts a task of that type unless one is under way (then false, and nothing happens).
    bool StartTask(int nType);
    bool IsBusy() const { return m_bBusy; }
    // Copies in and out: the points of the last load, or the entries to write.
    void GetPointerVector(QVector<QPoint>& points) const;
    void SetPointerVector(const QVector<QPoint>& points);

    static bool IsLutSupport();
    static bool IsLutLocked();
    static bool IsLutEnabled();
    static bool GetLutIndex(long long& nValue, long long& nMax, long long& nMin);
    static bool GetLutValue(long long& nValue, long long& nMax, long long& nMin);
    static bool SetLutIndex(long long nIndex);
    static bool SetLutValue(long long nValue);

signals:
    void SigEnabledGroup(bool bEnabled, bool bCheck);
    void SigUpdateLUTInfo(int nIndexMax, int nValueMax, float fxRate, float fyRate);
    // Whether the whole table was read, or every entry written.
    void SigLoadFromCameraFinished(bool bSucceeded);
    void SigSetToCameraFinished(bool bSucceeded);

protected:
    void run() override;

private:
    bool GetPointFromCamera();
    // False when the ranges give no curve; bAllRead tells whether every entry was read.
    bool GetPointGroup(long long nIndexMax, long long nValueMax, long long nValue, bool& bAllRead);
    bool SetPointToCamera();

    std::atomic<int> m_nThreadType{kLoadFromCamera};
    std::atomic<bool> m_bBusy{false};
    float m_fxRate = 0;
    float m_fyRate = 0;
    mutable QMutex m_mutexPoints;
    QVector<QPoint> m_vecPoints;
};

#endif
