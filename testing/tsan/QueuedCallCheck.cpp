// Self-check of the client's ThreadSanitizer set-up (this folder's stand-ins and client.supp):
//   tsan_queued_call_check handover   a thread writes a value, then queues a call that reads it,
//                                     in each way the client queues calls: no report;
//   tsan_queued_call_check race FORM  the thread writes after it queued the call: the sanitizer
//                                     must report the race inside the queued slot.
// FORM: invoke (invokeMethod with a functor), signal (a signal to a slot), functor (a signal to
// a lambda), post (an event posted to an object).
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstring>
#include <thread>

namespace {

int g_value = 0;  // written by the calling thread, read by the queued slot

void ReadAndQuit() {
    volatile int seen = g_value;
    (void)seen;
    QCoreApplication::quit();
}

}  // namespace

class Receiver : public QObject {
    Q_OBJECT
public slots:
    void Take() { ReadAndQuit(); }

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ReadAndQuit();
        return true;
    }
};

class Sender : public QObject {
    Q_OBJECT
signals:
    void Ready();
};

namespace {

// Queues one call to `receiver` from the calling thread, the way `form` names.
bool Queue(const char* form, Sender& sender, Receiver& receiver) {
    if (!std::strcmp(form, "invoke"))
        return QMetaObject::invokeMethod(&receiver, [] { ReadAndQuit(); }, Qt::QueuedConnection);
    if (!std::strcmp(form, "signal") || !std::strcmp(form, "functor")) {
        emit sender.Ready();
        return true;
    }
    if (!std::strcmp(form, "post")) {
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        return true;
    }
    return false;
}

// One call queued from a thread of its own and run by this thread's event loop.
bool Run(const char* form, bool bRace) {
    Sender sender;
    Receiver receiver;
    if (!std::strcmp(form, "signal"))
        QObject::connect(&sender, &Sender::Ready, &receiver, &Receiver::Take, Qt::QueuedConnection);
    if (!std::strcmp(form, "functor"))
        QObject::connect(&sender, &Sender::Ready, &receiver, [] { ReadAndQuit(); }, Qt::QueuedConnection);
    bool bQueued = false;
    std::thread caller([&] {
        if (!bRace) g_value = 1;
        bQueued = Queue(form, sender, receiver);
        if (bRace) g_value = 2;
    });
    const int nResult = QCoreApplication::exec();
    caller.join();
    return bQueued && nResult == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && !std::strcmp(argv[1], "handover")) {
        for (const char* form : {"invoke", "signal", "functor", "post"})
            if (!Run(form, false)) return 2;
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[1], "race")) return Run(argv[2], true) ? 0 : 2;
    return 2;
}

#include "QueuedCallCheck.moc"
