#pragma once
// A folder with an image in it that markup under test points at (`<img src=...>`), and an inotify
// watch that tells whether anything in the folder was opened since. Shared by the tests that show
// camera strings: a string rendered as rich text makes Qt load the image from the path.
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

class UntouchedFolder
{
public:
    UntouchedFolder()
    {
        char pattern[] = "/tmp/lmXXXXXX";  // short: a camera's model name holds 32 bytes
        if (!mkdtemp(pattern))
            return;
        dir_ = QString::fromLatin1(pattern);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (!image.save(Image(), "PNG"))
            return;
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, pattern, IN_OPEN | IN_ACCESS) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~UntouchedFolder()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!dir_.isEmpty()) {
            unlink(Image().toLocal8Bit().constData());
            rmdir(dir_.toLocal8Bit().constData());
        }
    }
    UntouchedFolder(const UntouchedFolder&) = delete;
    UntouchedFolder& operator=(const UntouchedFolder&) = delete;

    bool Ok() const { return fd_ >= 0; }
    QString Image() const { return dir_ + QStringLiteral("/a.png"); }
    // Whether anything in the folder was opened or read since the watch began.
    bool Opened()
    {
        char buffer[4096];
        bool bAny = false;
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bAny = true;
        }
        return bAny;
    }

private:
    QString dir_;
    int fd_ = -1;
};

// What a user reads from a text Qt may take as rich text (a tool tip, a label in AutoText), with
// non-breaking spaces as spaces.
inline QString ShownText(const QString& text, bool bAutoFormat = true)
{
    QString shown = text;
    if (bAutoFormat && Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        shown = doc.toPlainText();
    }
    return shown.replace(QChar(0x00a0), QLatin1Char(' '));
}

// The tool tip shown now, painted once; what the user reads in it (empty when none is up).
inline QString ShownToolTipNow()
{
    QLabel* shown = nullptr;
    // No tip within the wait is an answer too: the empty text below.
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    shown = qobject_cast<QLabel*>(w);
            return shown != nullptr;
        },
        5000);
    if (!shown)
        return QString();
    (void)shown->grab();
    const QString text = ShownText(shown->text(), shown->textFormat() == Qt::AutoText);
    QToolTip::hideText();
    return text;
}

// What a view shows as the tool tip of the index when the pointer rests on it.
inline QString HoverToolTip(QAbstractItemView* view, const QModelIndex& index)
{
    QToolTip::hideText();
    const QPoint at = view->visualRect(index).topLeft() + QPoint(5, 5);
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return ShownToolTipNow();
}
