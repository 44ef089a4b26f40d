// Helpers of the device-list tests: waiting on the event loop, answering modal dialogs, and a
// stand-in for the central window's AddCamera (the one call the add-camera dialog makes of it).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QAction>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <functional>

#include "LmDeviceApi.h"
#include "QCamera.h"
#include "QCameraContainer.h"
#include "QFunction.h"
#include "QPushButtonExColor.h"

namespace devlisttest {

// Processes events until the condition holds; false after the limit.
inline bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 30000) {
    return QTest::qWaitFor(cond, timeoutMs);
}

// Reads and closes every message box; hands each other visible dialog of the given class to
// `onDialog`. The handler runs from a fresh event of its own, never inside the poll, so a modal
// box it opens (a nested exec) is still closed by the next poll: a timer does not fire again
// while its own handler runs. After `deadlineMs` every visible dialog is closed, so a test that
// went wrong fails instead of waiting forever.
class ModalDriver : public QObject {
public:
    explicit ModalDriver(int deadlineMs = 60000) : deadlineMs_(deadlineMs) {
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(20);
        clock_.start();
    }
    QStringList messages;
    // Questions (the kit's box with OK and Cancel) are read into `questions` and answered in turn
    // from `answers` (1 OK, 0 Cancel); with none left, Cancel.
    QStringList questions;
    QList<int> answers;
    const char* dialogClass = nullptr;
    std::function<void(QDialog*)> onDialog;
    bool timedOut = false;
    // A context menu is read into lastMenu ("text", or "text(disabled)") and closed; the action
    // named menuChoice, when enabled, is then triggered as choosing it would.
    QString menuChoice;
    QStringList lastMenu;
    int menus = 0;

private:
    void Tick() {
        if (clock_.elapsed() > deadlineMs_) {
            timedOut = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w))
                    if (d->isVisible()) d->done(0);
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (w->inherits("QShowMessageDlg")) {
                QStringList parts;
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (!l->text().isEmpty()) parts << l->text();
                for (QTextEdit* t : w->findChildren<QTextEdit*>())
                    if (!t->toPlainText().isEmpty()) parts << t->toPlainText();
                messages << parts.join('|');
                if (auto* d = qobject_cast<QDialog*>(w)) d->done(0);
                return;
            }
            if (w->inherits("QMessageBoxDlg")) {
                QStringList parts;
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (!l->text().isEmpty()) parts << l->text();
                questions << parts.join('|');
                if (auto* d = qobject_cast<QDialog*>(w)) d->done(answers.isEmpty() ? 0 : answers.takeFirst());
                return;
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu || !menu->isVisible()) continue;
            ++menus;
            lastMenu.clear();
            QPointer<QAction> chosen;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                lastMenu << (a->isEnabled() ? a->text() : a->text() + "(disabled)");
                if (a->isEnabled() && a->text() == menuChoice) chosen = a;
            }
            menu->close();
            if (chosen) QTimer::singleShot(0, this, [chosen] { if (chosen) chosen->trigger(); });
            return;
        }
        // A dialog is driven only while no message box is in front of it, one step at a time.
        if (pending_) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !dialogClass || !w->inherits(dialogClass) || !onDialog) continue;
            pending_ = true;
            QPointer<QDialog> dialog = qobject_cast<QDialog*>(w);
            QTimer::singleShot(0, this, [this, dialog] {
                if (dialog && dialog->isVisible() && onDialog) onDialog(dialog);
                pending_ = false;
            });
            return;
        }
    }
    QTimer timer_;
    QElapsedTimer clock_;
    int deadlineMs_;
    bool pending_ = false;
};

inline bool MessageSeen(const QStringList& messages, const QString& text) {
    for (const QString& m : messages)
        if (m.contains(text)) return true;
    return false;
}

// The central window's AddCamera, as the add-camera dialog reaches it through its parent.
class CentralStandIn : public QWidget {
    Q_OBJECT
public:
    unsigned int nHostInterface = 0;
    int calls = 0;
    bool answerSet = false;  // answer `answer` without reaching any device
    long answer = 0;
    Q_INVOKABLE long AddCamera(QString strIP) {
        ++calls;
        if (answerSet) return answer;
        QFunction* function = QFunction::Instance();
        QCameraContainer* registry = QCameraContainer::Instance();
        if (!function || !registry) return 0;
        return registry->AddRemoteCamera(function->GetIP(strIP), nHostInterface);
    }
};

}  // namespace devlisttest
