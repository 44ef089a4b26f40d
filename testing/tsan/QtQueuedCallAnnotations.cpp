// The hand-over of a queued call, told to ThreadSanitizer. Qt puts the call's event on the
// receiving thread's event queue and takes it off there under the queue's lock, inside Qt where
// the sanitizer cannot see it; so everything the caller did before the call happens before the
// slot runs. Here each way into the queue releases and each delivery acquires:
// - a signal's emission (Qt's signal-spy hook, called before Qt queues the call) releases on its
//   (sender, signal); delivering the call's event acquires the same;
// - a call or event posted to an object (invokeMethod, QMetaMethod::invoke, postEvent, each a
//   stand-in for Qt's function, as in QtLockAnnotations.cpp) releases on the receiver; every
//   event delivered to an object acquires on it (Qt's event-notify hook).
// A queued slot then sees what was done before the call and nothing done after it. Not told:
// a blocking queued connection's way back (the emitter waiting for the slot), and the copies Qt
// makes of a queued signal's arguments after the emission released, which matter only where the
// copy is our own code (a type of ours queued by value); the client has neither.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

#include <cstdint>

#include "TsanShim.h"

class QSemaphore;

// Qt's signal-spy hook (exported by Qt Core, declared in a private header).
struct QSignalSpyCallbackSet {
    typedef void (*BeginCallback)(QObject* caller, int signal_or_method_index, void** argv);
    typedef void (*EndCallback)(QObject* caller, int signal_or_method_index);
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

namespace {

// The data of Qt 5's private QAbstractMetaCallEvent, the event of every queued call, in its order:
// which signal queued the call (no sender for a call posted by invokeMethod).
class MetaCallEvent : public QEvent {
public:
    int signalId;
    const QObject* sender;
    QSemaphore* semaphore;
};

// The sanitizer orders by address: one byte per (object, signal), hashed into a table of its own.
// Two pairs that share a byte are only ordered more than Qt orders them.
constexpr int kPosted = -1;  // calls and events posted to an object
alignas(64) char g_handOver[1 << 16];

void* HandOver(const void* object, int signal) {
    uint64_t h = reinterpret_cast<uintptr_t>(object) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(signal)) * 0xC2B2AE3D27D4EB4Full;
    return &g_handOver[(h >> 32) & (sizeof g_handOver - 1)];
}

void OnSignal(QObject* sender, int signal, void**) { __tsan_release(HandOver(sender, signal)); }

bool OnEvent(void** data) {
    const QObject* receiver = static_cast<QObject*>(data[0]);
    const QEvent* event = static_cast<QEvent*>(data[1]);
    if (receiver) __tsan_acquire(HandOver(receiver, kPosted));
    if (event && event->type() == QEvent::MetaCall) {
        const auto* call = static_cast<const MetaCallEvent*>(event);
        if (call->sender) __tsan_acquire(HandOver(call->sender, call->signalId));
    }
    return false;  // delivered as usual
}

// Qt Core is loaded and initialised before this library: both hooks are in place before any
// thread or event loop of the program.
struct Hooks {
    Hooks() {
        static QSignalSpyCallbackSet spy = {OnSignal, nullptr, nullptr, nullptr};
        qt_register_signal_spy_callbacks(&spy);
        QInternal::registerCallback(QInternal::EventNotifyCallback, OnEvent);
    }
} g_hooks;

void Posted(const QObject* receiver) {
    if (receiver) __tsan_release(HandOver(receiver, kPosted));
}

}  // namespace

// ---- Ways a call or an event is posted to an object

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret) {
    static const auto real = Real<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    Posted(object);
    return real(object, slot, type, ret);
}

bool QMetaObject::invokeMethod(QObject* obj, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret,
                               QGenericArgument a0, QGenericArgument a1, QGenericArgument a2, QGenericArgument a3,
                               QGenericArgument a4, QGenericArgument a5, QGenericArgument a6, QGenericArgument a7,
                               QGenericArgument a8, QGenericArgument a9) {
    using A = QGenericArgument;
    static const auto real =
        Real<bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, A, A, A, A, A, A, A, A, A, A)>(
            "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument"
            "16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    Posted(obj);
    return real(obj, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

bool QMetaMethod::invoke(QObject* object, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
                         QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4,
                         QGenericArgument a5, QGenericArgument a6, QGenericArgument a7, QGenericArgument a8,
                         QGenericArgument a9) const {
    using A = QGenericArgument;
    static const auto real =
        Real<bool (*)(const QMetaMethod*, QObject*, Qt::ConnectionType, QGenericReturnArgument, A, A, A, A, A, A, A,
                      A, A, A)>("_ZNK11QMetaMethod6invokeEP7QObjectN2Qt14ConnectionTypeE22QGenericReturnArgument"
                                "16QGenericArgumentS5_S5_S5_S5_S5_S5_S5_S5_S5_");
    Posted(object);
    return real(this, object, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority) {
    static const auto real =
        Real<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    Posted(receiver);
    real(receiver, event, priority);
}
