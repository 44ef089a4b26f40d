// Drives the updater's windows as a user would: answers the modal message boxes and file
// dialogs they open (recording what they showed) and waits on events, never on a sleep alone.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVector>

#include <deque>
#include <functional>

#include "QLineEditEx.h"
#include "QMessageBoxDlg.h"
#include "QPushButtonEx.h"

namespace fwtest {

struct SeenBox {
    QString title;
    QString text;  // every label of the box, one per line
    QString details;
};

class UiDriver : public QObject {
public:
    UiDriver() {
        connect(&m_timer, &QTimer::timeout, this, &UiDriver::Poll);
        m_timer.start(20);
    }
    // Answers for the next file dialogs, in order: a path, or empty to cancel.
    void AnswerFileDialog(const QString& path) { m_fileAnswers.push_back(path); }
    const QVector<SeenBox>& boxes() const { return m_boxes; }
    bool SawText(const QString& text) const {
        for (const SeenBox& b : m_boxes)
            if (b.text.contains(text)) return true;
        return false;
    }
    // Called with each box while it shows (e.g. to check the window behind it).
    std::function<void(QMessageBoxDlg*)> onBox;

private:
    void Poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBoxDlg*>(w)) {
                SeenBox seen;
                seen.title = box->windowTitle();
                QStringList texts;
                for (QLabel* l : box->findChildren<QLabel*>())
                    if (!l->text().isEmpty()) texts << l->text();
                seen.text = texts.join('\n');
                if (QTextEdit* e = box->findChild<QTextEdit*>()) seen.details = e->toPlainText();
                m_boxes.append(seen);
                if (onBox) onBox(box);
                box->accept();
                return;
            }
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                const QString answer = m_fileAnswers.empty() ? QString() : m_fileAnswers.front();
                if (answer.isEmpty()) {
                    if (!m_fileAnswers.empty()) m_fileAnswers.pop_front();
                    dialog->reject();
                    return;
                }
                m_fileAnswers.pop_front();
                // Typed into the name field, as a user would: the folder view fills on a thread.
                if (QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(answer);
                else
                    dialog->selectFile(answer);
                QMetaObject::invokeMethod(dialog, "accept");
                return;
            }
        }
    }
    QTimer m_timer;
    QVector<SeenBox> m_boxes;
    std::deque<QString> m_fileAnswers;
};

// The updater window's controls, found by their object names.
struct UpdaterControls {
    QTableWidget* table = nullptr;
    QPushButtonEx* refresh = nullptr;
    QLineEditEx* file = nullptr;
    QPushButtonEx* openButton = nullptr;
    QPushButtonEx* upgrade = nullptr;
    QProgressBar* progress = nullptr;

    bool Find(QWidget* window) {
        table = window->findChild<QTableWidget*>("DeviceTable");
        refresh = window->findChild<QPushButtonEx*>("RefreshButton");
        file = window->findChild<QLineEditEx*>("UpgradeFileEdit");
        openButton = window->findChild<QPushButtonEx*>("OpenButton");
        upgrade = window->findChild<QPushButtonEx*>("UpgradeButton");
        progress = window->findChild<QProgressBar*>("UpgradeProgress");
        return table && refresh && file && openButton && upgrade && progress;
    }
};

// Processes events until the condition holds; false after the limit (a generous one: CI is slow).
template <typename Pred>
bool WaitFor(Pred pred, int limitMs = 120000) {
    return QTest::qWaitFor(pred, limitMs);
}

}  // namespace fwtest
