// Camera strings (model, serial, user names, every text of a description) reach the kit's labels,
// titles, message dialogs and tool tips. Each is shown as it stands: markup in it is never
// rendered, so an `<img src=...>` never makes the program open a local file.
#include "QDialogEx.h"
#include "QDockTitleBar.h"
#include "QHintAdjustDlg.h"
#include "QKitStyle.h"
#include "QMessageBoxDlg.h"
#include "QSaveDoneHintDlg.h"
#include "QShowMessageDlg.h"
#include "QStaticLabel.h"
#include "UntouchedFolder.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <gtest/gtest.h>

namespace
{

QStringList MarkupTexts(const UntouchedFolder& folder)
{
    return {QStringLiteral("<img src=%1>").arg(folder.Image()),
            QStringLiteral("<img src=\"file://%1\" width=9> LM-A1").arg(folder.Image()),
            QStringLiteral("<a href=file:///etc/passwd>serial</a>"),
            QStringLiteral("<b>user</b> & \"name\" <i>"),
            QStringLiteral("first line\n<img src=%1>").arg(folder.Image())};
}

// The labels of w that show text; each painted once, so that rich text would lay out its images.
QList<QLabel*> PaintedLabels(QWidget& w)
{
    w.resize(w.sizeHint().expandedTo(QSize(400, 200)));
    (void)w.grab();
    QList<QLabel*> labels;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty()) {
            (void)l->grab();
            labels << l;
        }
    return labels;
}

// Whether one of the labels shows text exactly as it stands.
bool ShowsLiterally(const QList<QLabel*>& labels, const QString& text)
{
    for (QLabel* l : labels)
        if (l->text() == text && l->textFormat() == Qt::PlainText)
            return true;
    return false;
}

// The tool tip Qt shows for tip; what the user reads in it.
QString ShownToolTip(const QString& tip)
{
    QToolTip::showText(QPoint(20, 20), tip);
    return ShownToolTipNow();
}

}  // namespace

// The watch itself: a label left in Qt's automatic format renders the markup and opens the image.
TEST(CameraText, RichTextLabelWouldOpenTheImage)
{
    UntouchedFolder folder;
    ASSERT_TRUE(folder.Ok());
    QLabel label(QStringLiteral("<img src=%1>").arg(folder.Image()));
    label.resize(100, 100);
    (void)label.grab();
    EXPECT_TRUE(folder.Opened());
}

TEST(CameraText, DialogsTitlesLabelsAndToolTipsShowCameraTextsAsTheyStand)
{
    UntouchedFolder folder;
    ASSERT_TRUE(folder.Ok());
    for (const QString& text : MarkupTexts(folder)) {
        SCOPED_TRACE(text.toStdString());
        {
            QMessageBoxDlg box(nullptr, QStringLiteral("Title"), text, false);
            EXPECT_TRUE(ShowsLiterally(PaintedLabels(box), text));
        }
        {
            QMessageBoxDlg box(nullptr, 0);
            box.SetInfo(text, QStringLiteral("details: ") + text, text);  // the title too
            const QList<QLabel*> labels = PaintedLabels(box);
            EXPECT_TRUE(ShowsLiterally(labels, text));
            QTextEdit* details = box.findChild<QTextEdit*>();
            ASSERT_NE(details, nullptr);
            EXPECT_EQ(details->toPlainText(), QStringLiteral("details: ") + text);
            (void)details->grab();
        }
        {
            QShowMessageDlg box(nullptr, 0);
            box.SetInfo(text, text, QStringLiteral("Title"), 1);
            EXPECT_TRUE(ShowsLiterally(PaintedLabels(box), text));
            QTextEdit* details = box.findChild<QTextEdit*>();
            ASSERT_NE(details, nullptr);
            EXPECT_EQ(details->toPlainText(), text);
        }
        {
            QSaveDoneHintDlg hint(nullptr, text, folder.Image());
            EXPECT_TRUE(ShowsLiterally(PaintedLabels(hint), text));
        }
        {
            QHintAdjustDlg hint(nullptr, QStringLiteral("Title"), text);
            EXPECT_TRUE(ShowsLiterally(PaintedLabels(hint), text));
        }
        {
            QDialogEx dialog(0, nullptr);
            QString title = text;
            dialog.SetTitleText(title);
            EXPECT_TRUE(ShowsLiterally(PaintedLabels(dialog), QLatin1Char(' ') + text));  // a space ahead
        }
        {
            QDockTitleBar bar(nullptr);
            bar.SetTitle(text);
            EXPECT_TRUE(ShowsLiterally(PaintedLabels(bar), text));
        }
        {
            QStaticLabel label(text);
            EXPECT_TRUE(ShowsLiterally(PaintedLabels(label) << &label, text));
        }
        EXPECT_EQ(ShownToolTip(QKitStyle::PlainTip(text)), text);
    }
    // Line breaks and runs of spaces survive in a tool tip (the device list aligns its columns).
    EXPECT_EQ(ShownToolTip(QKitStyle::PlainTip(QStringLiteral("Model:     <b>A</b>\nSerial:    1"))),
              QStringLiteral("Model:     <b>A</b>\nSerial:    1"));
    EXPECT_TRUE(QKitStyle::PlainTip(QString()).isEmpty());  // no tip at all, not an empty box
    EXPECT_FALSE(folder.Opened());
}
