// Answers the modal dialogs a user would answer: message boxes are read and closed, a file
// dialog gets a path, a context menu is read and has one action chosen (or is closed).
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>

class DialogWatcher : public QObject
{
public:
    struct Message
    {
        QString texts;  // every label and details text of the box, joined by "|"
        QString title;
    };

    DialogWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(20);
    }

    QList<Message> messages;
    QString fileAnswer;            // path for the next file dialog; empty cancels it
    int fileDialogs = 0;
    QString menuChoice;            // action text to trigger in the next menu; empty closes it
    QStringList lastMenuVisible;   // visible actions of the last menu, "text" or "text(disabled)"

private:
    void Poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (w->inherits("QShowMessageDlg")) {
                Message m;
                QStringList parts;
                for (QLabel* l : w->findChildren<QLabel*>())
                    if (!l->text().isEmpty())
                        parts << l->text();
                for (QTextEdit* t : w->findChildren<QTextEdit*>())
                    if (!t->toPlainText().isEmpty())
                        parts << t->toPlainText();
                m.texts = parts.join('|');
                m.title = w->windowTitle();
                messages << m;
                w->close();
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->done(0);
            } else if (auto* fd = qobject_cast<QFileDialog*>(w)) {
                ++fileDialogs;
                if (fileAnswer.isEmpty()) {
                    fd->reject();
                } else {
                    // The dialog's own name box holds its suggestion; the answer replaces it.
                    fd->setDirectory(QFileInfo(fileAnswer).absolutePath());
                    if (auto* name = fd->findChild<QLineEdit*>("fileNameEdit"))
                        name->setText(QFileInfo(fileAnswer).fileName());
                    fd->selectFile(QFileInfo(fileAnswer).fileName());
                    static_cast<QDialog*>(fd)->accept();
                }
            } else if (auto* menu = qobject_cast<QMenu*>(w)) {
                lastMenuVisible.clear();
                QAction* chosen = nullptr;
                for (QAction* a : menu->actions()) {
                    if (!a->isVisible())
                        continue;
                    lastMenuVisible << (a->isEnabled() ? a->text() : a->text() + "(disabled)");
                    if (a->text() == menuChoice && a->isEnabled())
                        chosen = a;
                }
                menuChoice.clear();
                if (chosen)
                    menu->setActiveAction(chosen);
                menu->close();
                if (chosen)
                    chosen->trigger();
            }
        }
    }

    QTimer m_timer;
};
