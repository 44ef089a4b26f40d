/*
 * Moves the Lookup Table page's camera transfers off the UI thread. StartTask claims the busy flag
 * and starts run, which either writes the entries left by SetPointerVector or reads the table
 * column by column into plot points kept under the mutex, for the page to collect with
 * GetPointerVector. Every static helper returns false when the feature gateway has no instance.
 * Results reach the page only as signals, and the busy flag is cleared before each finishing
 * signal.
 */
#include "QLUTThread.h"

#include <QMutexLocker>

#include <limits>

#include "QClassfiedFeatureManager.h"
#include "QLUTScale.h"

namespace {

QClassfiedFeatureManager* Gateway() { return QClassfiedFeatureManager::Instance(); }

// Clamps the table maxima into int for SigUpdateLUTInfo, so a wide value does not wrap.
int ToInt(long long n) {
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

}  // namespace

QLUTThread::QLUTThread(QObject* parent) : QThread(parent) {}

QLUTThread::~QLUTThread() {
    // The interruption request makes the loops in GetPointGroup and SetPointToCamera return at
    // their next entry, so wait does not sit through a whole table.
    requestInterruption();
    quit();
    wait();
}

void QLUTThread::GetPointerVector(QVector<QPoint>& points) const {
    QMutexLocker lock(&m_mutexPoints);
    points = m_vecPoints;
}

void QLUTThread::SetPointerVector(const QVector<QPoint>& points) {
    QMutexLocker lock(&m_mutexPoints);
    m_vecPoints = points;
}

bool QLUTThread::IsLutSupport() {
    QClassfiedFeatureManager* g = Gateway();
    return g && g->IsFeatureSupport("LUTEnable");
}

bool QLUTThread::IsLutLocked() {
    QClassfiedFeatureManager* g = Gateway();
    return g && g->IsFeatureLocked("LUTEnable");
}

bool QLUTThread::IsLutEnabled() {
    QClassfiedFeatureManager* g = Gateway();
    int value = 0;
    return g && g->GetBooleanNodePropertyValue("LUTEnable", &value) && value == 1;
}

bool QLUTThread::GetLutIndex(long long& nValue, long long& nMax, long long& nMin) {
    QClassfiedFeatureManager* g = Gateway();
    return g && g->GetIntegerNodePropertyValue("LUTIndex", &nValue, &nMax, &nMin);
}

bool QLUTThread::GetLutValue(long long& nValue, long long& nMax, long long& nMin) {
    QClassfiedFeatureManager* g = Gateway();
    return g && g->GetIntegerNodePropertyValue("LUTValue", &nValue, &nMax, &nMin);
}

bool QLUTThread::SetLutIndex(long long nIndex) {
    QClassfiedFeatureManager* g = Gateway();
    return g && g->SetIntegerNodePropertyValue("LUTIndex", nIndex);
}

bool QLUTThread::SetLutValue(long long nValue) {
    QClassfiedFeatureManager* g = Gateway();
    return g && g->SetIntegerNodePropertyValue("LUTValue", nValue);
}

bool QLUTThread::StartTask(int nType) {
    // exchange sets the flag and returns its old value in one step, so of two callers only the
    // first gets past here.
    if (m_bBusy.exchange(true)) return false;
    // A task that has already reported may still be returning from run.
    wait();
    m_nThreadType = nType;
    start();
    return true;
}

void QLUTThread::run() {
    // Set again for a thread started with SetThreadType and start rather than StartTask.
    m_bBusy = true;
    const int type = m_nThreadType;
    if (type == kSetToCamera) {
        const bool ok = SetPointToCamera();
        // Cleared before the emit so a slot on that signal, such as the page's reload after a
        // write, can start the next task.
        m_bBusy = false;
        emit SigSetToCameraFinished(ok);
    } else {
        const bool ok = GetPointFromCamera();
        m_bBusy = false;
        // A kLoadSilently task emits no finish signal; its result shows only through
        // SigUpdateLUTInfo.
        if (type == kLoadFromCamera) emit SigLoadFromCameraFinished(ok);
    }
}

bool QLUTThread::GetPointFromCamera() {
    if (IsLutSupport() && !IsLutLocked())
        emit SigEnabledGroup(true, IsLutEnabled());
    else
        emit SigEnabledGroup(false, false);

    long long index = 0, indexMax = 0, indexMin = 0;
    long long value = 0, valueMax = 0, valueMin = 0;
    // When the ranges cannot be read, no SigUpdateLUTInfo is sent and the stored points stay as
    // they were.
    if (!GetLutIndex(index, indexMax, indexMin) || !GetLutValue(value, valueMax, valueMin)) return false;
    bool allRead = false;
    if (!GetPointGroup(indexMax, valueMax, value, allRead)) return false;
    emit SigUpdateLUTInfo(ToInt(indexMax), ToInt(valueMax), m_fxRate, m_fyRate);
    return allRead;
}

// One point per plot column 0..320, each from the first table index that reaches its column,
// so the last column holds the table's last entry.
bool QLUTThread::GetPointGroup(long long nIndexMax, long long nValueMax, long long nValue, bool& bAllRead) {
    // Emptied first so a load that fails or is interrupted leaves no curve of an earlier table
    // behind.
    SetPointerVector({});
    bAllRead = false;
    if (nIndexMax <= 0 || nValueMax <= 0) return false;
    m_fxRate = float(lut::kPlotSize) / float(nIndexMax);
    m_fyRate = float(lut::kPlotSize) / float(nValueMax);
    QVector<QPoint> points;
    points.reserve(lut::kPoints);
    bool allRead = true;
    long long lastIndex = -1;
    for (int n = 0; n < lut::kPoints; ++n) {
        if (isInterruptionRequested()) return false;
        // With indexMax 1023, column 1 gives (1023 + 319) / 320 = 4 and column 320 gives 1023;
        // with indexMax 160, columns 1 and 2 both give 1, and lastIndex makes that entry be read
        // once.
        const long long k = lut::FirstIndexAtColumn(n, nIndexMax);
        if (k != lastIndex) {
            // A failed read keeps the previous value on the curve.
            long long v = 0, vMax = 0, vMin = 0;
            // Selecting the index first is what makes the next LUTValue read return that entry.
            if (SetLutIndex(k) && GetLutValue(v, vMax, vMin))
                nValue = v;
            else
                allRead = false;
            lastIndex = k;
        }
        points.append(QPoint(n, lut::ToPlot(nValue, nValueMax)));
    }
    SetPointerVector(points);
    bAllRead = allRead;
    return true;
}

bool QLUTThread::SetPointToCamera() {
    QVector<QPoint> entries;
    GetPointerVector(entries);
    // An empty table counts as a failure; a failed entry does not stop the loop, and the rest are
    // still written.
    bool allWritten = !entries.isEmpty();
    for (const QPoint& entry : entries) {
        if (isInterruptionRequested()) return false;
        if (!SetLutIndex(entry.x()) || !SetLutValue(entry.y())) allWritten = false;
    }
    return allWritten;
}
