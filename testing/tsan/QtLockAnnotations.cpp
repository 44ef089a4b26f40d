// Stand-ins for Qt's lock functions that report each lock, unlock, wait and hand-over to
// ThreadSanitizer through its annotation interface, then call Qt's own function. Qt calls its own
// functions directly, so only the program's use of them passes here; what Qt does inside stays
// unseen (see client.supp beside this file). Queued calls: QtQueuedCallAnnotations.cpp.
#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include <vector>

#include "TsanShim.h"

namespace {

// Flag values of the annotation interface.
constexpr unsigned kReadLock = 1u << 3;
// kTryLock marks an attempt that may fail; kTryLockFailed is added by AfterLock only when the
// attempt did not get the lock, so the sanitizer does not count that lock as held.
constexpr unsigned kTryLock = 1u << 4;
constexpr unsigned kTryLockFailed = 1u << 5;

// The read-write locks this thread holds, with the mode of each hold, so unlock and a condition
// wait report the mode they release.
std::vector<std::pair<const void*, bool>>& Holds() {
    // thread_local gives each thread its own list, so it needs no lock; the newest hold is at the
    // back.
    thread_local std::vector<std::pair<const void*, bool>> holds;
    return holds;
}
void PushHold(const void* lock, bool read) { Holds().emplace_back(lock, read); }
// The search runs from the newest hold, so a lock held twice gives up its latest hold first.
// Example: with holds [(A,read),(B,write),(A,write)], PopHold(A) removes (A,write), returns false
// and leaves (A,read).
bool PopHold(const void* lock) {
    auto& holds = Holds();
    for (auto it = holds.rbegin(); it != holds.rend(); ++it) {
        if (it->first == lock) {
            const bool read = it->second;
            // std::next(it).base() is the forward iterator to the same element; it.base() alone
            // would point one past it.
            holds.erase(std::next(it).base());
            return read;
        }
    }
    // A lock with no recorded hold is reported as a write unlock (flags 0).
    return false;
}

// Blocking locks always pass ok as true; only the try-lock paths can add the failed flag.
void AfterLock(void* m, unsigned flags, bool ok) {
    __tsan_mutex_post_lock(m, flags | (ok ? 0 : kTryLockFailed), 0);
}
void BeforeUnlock(void* m, unsigned flags) { __tsan_mutex_pre_unlock(m, flags); }
void AfterUnlock(void* m, unsigned flags) { __tsan_mutex_post_unlock(m, flags); }

}  // namespace

// ---- QMutex

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT {
    // The static local is set up once per function (thread-safe in C++11). The pre- and post-lock
    // reports bracket the real call, so the sanitizer sees the blocking wait as part of taking the
    // lock.
    static const auto real = Real<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    __tsan_mutex_pre_lock(this, 0);
    real(this);
    AfterLock(this, 0, true);
}

// The timeout goes straight to Qt; only its result decides whether the failed flag is reported.
bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    static const auto real = Real<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    __tsan_mutex_pre_lock(this, kTryLock);
    const bool ok = real(this, timeout);
    AfterLock(this, kTryLock, ok);
    return ok;
}

// Pre-unlock comes before the real unlock, so the release is recorded before another thread can
// take the mutex.
void QMutex::unlock() noexcept {
    static const auto real = Real<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    BeforeUnlock(this, 0);
    real(this);
    AfterUnlock(this, 0);
}

// The destroy is reported before the real destructor, while the object is still whole.
QMutex::~QMutex() {
    static const auto real = Real<void (*)(QMutex*)>("_ZN6QMutexD2Ev");
    __tsan_mutex_destroy(this, 0);
    real(this);
}

// ---- QReadWriteLock

namespace {
// The hold is pushed only after the lock is taken, in the same mode the sanitizer was told, so
// unlock can later report that mode.
void RwLock(QReadWriteLock* lock, bool read, void (*real)(QReadWriteLock*)) {
    __tsan_mutex_pre_lock(lock, read ? kReadLock : 0);
    real(lock);
    AfterLock(lock, read ? kReadLock : 0, true);
    PushHold(lock, read);
}
// Callers report pre-lock themselves, because the real call has to run between pre-lock and this
// post-lock. A hold is recorded only on success.
bool RwTryLock(QReadWriteLock* lock, bool read, bool ok) {
    AfterLock(lock, (read ? kReadLock : 0) | kTryLock, ok);
    if (ok) PushHold(lock, read);
    return ok;
}
}  // namespace

void QReadWriteLock::lockForRead() {
    static const auto real = Real<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock11lockForReadEv");
    RwLock(this, true, real);
}

void QReadWriteLock::lockForWrite() {
    static const auto real = Real<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock12lockForWriteEv");
    RwLock(this, false, real);
}

// real(this) is evaluated as an argument, so the order stays pre-lock, real call, post-lock.
bool QReadWriteLock::tryLockForRead() {
    static const auto real = Real<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock14tryLockForReadEv");
    __tsan_mutex_pre_lock(this, kReadLock | kTryLock);
    return RwTryLock(this, true, real(this));
}

bool QReadWriteLock::tryLockForRead(int timeout) {
    static const auto real = Real<bool (*)(QReadWriteLock*, int)>("_ZN14QReadWriteLock14tryLockForReadEi");
    __tsan_mutex_pre_lock(this, kReadLock | kTryLock);
    return RwTryLock(this, true, real(this, timeout));
}

bool QReadWriteLock::tryLockForWrite() {
    static const auto real = Real<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock15tryLockForWriteEv");
    __tsan_mutex_pre_lock(this, kTryLock);
    return RwTryLock(this, false, real(this));
}

bool QReadWriteLock::tryLockForWrite(int timeout) {
    static const auto real = Real<bool (*)(QReadWriteLock*, int)>("_ZN14QReadWriteLock15tryLockForWriteEi");
    __tsan_mutex_pre_lock(this, kTryLock);
    return RwTryLock(this, false, real(this, timeout));
}

// The mode is taken from this thread's holds before unlocking. For example, a read hold gives
// kReadLock to both the pre- and post-unlock reports.
void QReadWriteLock::unlock() {
    static const auto real = Real<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock6unlockEv");
    const unsigned flags = PopHold(this) ? kReadLock : 0;
    BeforeUnlock(this, flags);
    real(this);
    AfterUnlock(this, flags);
}

QReadWriteLock::~QReadWriteLock() {
    static const auto real = Real<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLockD2Ev");
    __tsan_mutex_destroy(this, 0);
    real(this);
}

// ---- QWaitCondition: the wait gives the lock up and takes it again inside Qt.

namespace {
// The wait is reported as an unlock before and a re-lock after, mirroring what Qt does inside it.
// The acquire on the condition after the re-lock pairs with the release in wakeOne and wakeAll.
template <class Lock, class Wait>
bool WaitOn(QWaitCondition* cond, Lock* lock, unsigned flags, Wait wait) {
    BeforeUnlock(lock, flags);
    AfterUnlock(lock, flags);
    const bool woken = wait();
    __tsan_mutex_pre_lock(lock, flags);
    AfterLock(lock, flags, true);
    __tsan_acquire(cond);
    return woken;
}
// The hold is only read, not popped, because the lock is held again once the wait returns. An
// unknown lock counts as a write hold.
unsigned HeldMode(QReadWriteLock* lock) {
    for (auto it = Holds().rbegin(); it != Holds().rend(); ++it)
        if (it->first == lock) return it->second ? kReadLock : 0;
    return 0;
}
}  // namespace

// A QMutex has no read mode, so its flags are 0.
bool QWaitCondition::wait(QMutex* lockedMutex, unsigned long time) {
    static const auto real = Real<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    return WaitOn(this, lockedMutex, 0, [&] { return real(this, lockedMutex, time); });
}

bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline) {
    static const auto real =
        Real<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    return WaitOn(this, lockedMutex, 0, [&] { return real(this, lockedMutex, deadline); });
}

bool QWaitCondition::wait(QReadWriteLock* lockedReadWriteLock, unsigned long time) {
    static const auto real =
        Real<bool (*)(QWaitCondition*, QReadWriteLock*, unsigned long)>("_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    // HeldMode runs before WaitOn, while this thread's hold is still on the list.
    return WaitOn(this, lockedReadWriteLock, HeldMode(lockedReadWriteLock),
                  [&] { return real(this, lockedReadWriteLock, time); });
}

bool QWaitCondition::wait(QReadWriteLock* lockedReadWriteLock, QDeadlineTimer deadline) {
    static const auto real = Real<bool (*)(QWaitCondition*, QReadWriteLock*, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    return WaitOn(this, lockedReadWriteLock, HeldMode(lockedReadWriteLock),
                  [&] { return real(this, lockedReadWriteLock, deadline); });
}

// Releasing before the real wake means the woken waiter's acquire sees everything this thread did
// before waking it.
void QWaitCondition::wakeOne() {
    static const auto real = Real<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(this);
    real(this);
}

void QWaitCondition::wakeAll() {
    static const auto real = Real<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(this);
    real(this);
}

// ---- QSemaphore: a release hands over to the acquire that takes it.

void QSemaphore::acquire(int n) {
    // The acquire is reported only after Qt returns, that is, once the permits are taken.
    static const auto real = Real<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7acquireEi");
    real(this, n);
    __tsan_acquire(this);
}

// A failed attempt takes nothing, so nothing is acquired.
bool QSemaphore::tryAcquire(int n) {
    static const auto real = Real<bool (*)(QSemaphore*, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool ok = real(this, n);
    if (ok) __tsan_acquire(this);
    return ok;
}

bool QSemaphore::tryAcquire(int n, int timeout) {
    static const auto real = Real<bool (*)(QSemaphore*, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool ok = real(this, n, timeout);
    if (ok) __tsan_acquire(this);
    return ok;
}

// The release is recorded before Qt hands out the permits, so any thread they wake finds it
// already there.
void QSemaphore::release(int n) {
    static const auto real = Real<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    real(this, n);
}

// ---- QThread: the end of run() hands over to the wait that sees it. Qt signals the end inside
// its own code, so a direct connection to finished() (emitted on the thread after run()) marks it.

void QThread::start(QThread::Priority priority) {
    // The property is set on the first start, so the finished connection is made once; without it,
    // each restart would add another release.
    static const auto real = Real<void (*)(QThread*, QThread::Priority)>("_ZN7QThread5startENS_8PriorityE");
    static const char* const kMarked = "_lm_tsan_marked";
    if (!property(kMarked).toBool()) {
        setProperty(kMarked, true);
        // DirectConnection runs the lambda on the ending thread itself, after run(), instead of
        // queuing it to the thread the QThread object lives in.
        QObject::connect(this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    __tsan_acquire(this);  // a restart follows the end of the previous run
    real(this, priority);
}

// A thread seen to have ended hands over as its wait does.
bool QThread::isRunning() const {
    // Only a false result acquires: a thread still running has not yet released.
    static const auto real = Real<bool (*)(const QThread*)>("_ZNK7QThread9isRunningEv");
    const bool running = real(this);
    if (!running) __tsan_acquire(const_cast<QThread*>(this));
    return running;
}

bool QThread::isFinished() const {
    static const auto real = Real<bool (*)(const QThread*)>("_ZNK7QThread10isFinishedEv");
    const bool finished = real(this);
    if (finished) __tsan_acquire(const_cast<QThread*>(this));
    return finished;
}

// Only a true result acquires; a wait that timed out learns nothing about the thread's work.
bool QThread::wait(unsigned long time) {
    static const auto real = Real<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    const bool done = real(this, time);
    if (done) __tsan_acquire(this);
    return done;
}

bool QThread::wait(QDeadlineTimer deadline) {
    static const auto real = Real<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool done = real(this, deadline);
    if (done) __tsan_acquire(this);
    return done;
}
