/*
 * Tests the kit's dialogs: the framed base dialog's title, bottom edge, keys, dragging and
 * modality; the message box in its client, updater and configurator forms; the notice, hint,
 * loading and save-done dialogs; and opening paths with the desktop's program. Small helpers find
 * the title and icon labels and show a window active. WhenModal queues a check that runs inside
 * the nested event loop of a modal run and then ends the dialog with a given result. So it must be
 * called before the call that runs the dialog, or nothing would close it.
 */
#include "KitTestUtil.h"
#include "QDialogEx.h"
#include "QFunction.h"
#include "QHintAdjustDlg.h"
#include "QImageButton.h"
#include "QKitSystem.h"
#include "QLoadingDlg.h"
#include "QMessageBoxDlg.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QSaveDoneHintDlg.h"
#include "QShowMessageDlg.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QScreen>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace
{
using kittest::ChildWithText;

// The title label's place in the button layout depends on IsUbuntuSystem: item 1 when it is true,
// item 0 otherwise. qobject_cast gives null if the widget there is not a label.
QLabel* TitleLabel(QDialogEx& dlg)
{
    return qobject_cast<QLabel*>(dlg.GetBtnLayout()->itemAt(dlg.IsUbuntuSystem() ? 1 : 0)->widget());
}

// The message dialogs' icon: the label beside the text that shows no text.
QLabel* IconLabel(QWidget& dlg, QLabel* text)
{
    // The first label in findChildren order that has the text label's parent and shows no text.
    // text must not be null, since its parent is read. Null when no such label exists.
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l != text && l->parentWidget() == text->parentWidget() && l->text().isEmpty())
            return l;
    return nullptr;
}

// Tests that send keys to the focus widget or check focus need the window active. A failed wait is
// recorded as a failure but does not stop the test.
void ShowActive(QWidget& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs check on the next modal dialog of type T once it is up, then closes it with result.
template <typename T>
void WhenModal(std::function<void(T*)> check, int result)
{
    // A zero-delay single shot fires once an event loop turns, here the one that exec starts.
    // qWaitFor then polls for up to 10 s until the active modal widget is of type T.
    QTimer::singleShot(0, [check, result] {
        (void)QTest::qWaitFor([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; }, 10000);
        T* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        check(dlg);
        // done ends the modal run, so the exec that showed the dialog returns result.
        dlg->done(result);
    });
}
}

// SetTitleText puts a blank in front of the string it is given and writes it back through the
// reference. So a second call with the same variable adds another blank: "Options" becomes "
// Options", then "  Options".
TEST(DialogEx, TitleTextGetsOneBlankInFrontEveryTime)
{
    QDialogEx dlg(0, nullptr);
    QString title = QStringLiteral("Options");
    dlg.SetTitleText(title);
    EXPECT_EQ(title, QStringLiteral(" Options"));
    EXPECT_EQ(TitleLabel(dlg)->text(), QStringLiteral(" Options"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral(" Options"));
    dlg.SetTitleText(title);
    EXPECT_EQ(TitleLabel(dlg)->text(), QStringLiteral("  Options"));
    // The title is drawn in white on a frameless window, which has no system title bar.
    EXPECT_EQ(TitleLabel(dlg)->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
}

TEST(DialogEx, BottomEdgeByType)
{
    struct Case
    {
        int type;
        int bottomHeight;
        const char* name;
        bool line;
    };
    // Type 0 has a 1 px strip named bottommidnon with a BottomLine widget. Types 1 and 2 have a 45
    // px strip, named dark and light, with no line.
    const Case cases[] = {{0, 1, "bottommidnon", true}, {1, 45, "bottommiddark", false}, {2, 45, "bottommidlight", false}};
    for (const Case& c : cases) {
        QDialogEx dlg(c.type, nullptr);
        dlg.resize(400, 300);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ASSERT_NE(dlg.GetOKBtn(), nullptr);
        EXPECT_EQ(dlg.GetBottomWidget()->objectName(), QLatin1String(c.name));
        EXPECT_EQ(dlg.GetBottomWidget()->height(), c.bottomHeight);
        EXPECT_EQ(dlg.findChild<QWidget*>(QStringLiteral("BottomLine")) != nullptr, c.line);
        EXPECT_EQ(dlg.GetOKBtn()->text(), QStringLiteral("OK"));
        // Only the typed strips size the OK button at 90 x 30. For type 0 the button shares less
        // than 2 px of height with the strip's rectangle.
        if (c.type != 0) {
            EXPECT_EQ(dlg.GetOKBtn()->geometry().size(), QSize(90, 30));
        } else {
            EXPECT_LT(dlg.GetOKBtn()->geometry().intersected(dlg.GetBottomWidget()->rect()).height(), 2);
        }
    }
}

// Escape leaves the dialog open. Only Cancel rejects it: one rejected signal, and the dialog is
// hidden.
TEST(DialogEx, EscapeIsIgnoredAndCancelRejects)
{
    QDialogEx dlg(2, nullptr);
    ShowActive(dlg);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    QSignalSpy rejected(&dlg, SIGNAL(rejected()));
    QTest::mouseClick(ChildWithText<QPushButtonEx>(dlg, QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(DialogEx, DragsOnlyByTheTitleOutsideTheCloseCorner)
{
    struct Case
    {
        QPoint press;
        bool moves;
    };
    // The presses at (100,10) and (30,5) drag the dialog. The presses at (5,5) and (27,27), near
    // the corner, and at (100,40) and (100,100), below the title, do not.
    const Case cases[] = {{QPoint(5, 5), false}, {QPoint(27, 27), false}, {QPoint(100, 10), true},
                          {QPoint(30, 5), true}, {QPoint(100, 100), false}, {QPoint(100, 40), false}};
    for (const Case& c : cases) {
        QDialogEx dlg(0, nullptr);
        dlg.setGeometry(100, 100, 400, 300);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        const QPoint start = dlg.pos();
        QSignalSpy moved(&dlg, SIGNAL(SigMoveDialog(QPoint)));
        kittest::Mouse(&dlg, QEvent::MouseButtonPress, c.press);
        kittest::Mouse(&dlg, QEvent::MouseMove, c.press + QPoint(50, 40), Qt::NoButton);
        kittest::Mouse(&dlg, QEvent::MouseButtonRelease, c.press + QPoint(50, 40));
        // SigMoveDialog is counted once for each press, move and release, whether or not the
        // dialog moved.
        EXPECT_EQ(moved.count(), 1) << c.press.x() << "," << c.press.y();
        EXPECT_EQ(dlg.pos() != start, c.moves) << c.press.x() << "," << c.press.y();
        if (c.moves) {
            // A drag moves the dialog by exactly the mouse's offset of (50,40).
            EXPECT_EQ(dlg.pos(), start + QPoint(50, 40));
        }
    }
}

// While maximised, a press and move in the title neither emits SigMoveDialog nor moves the window.
// Platforms that do not maximise skip the test.
TEST(DialogEx, MaximisedDialogNeitherMovesNorReports)
{
    QDialogEx dlg(0, nullptr);
    dlg.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    if (!dlg.isMaximized())
        GTEST_SKIP() << "this platform does not maximise";
    const QPoint start = dlg.pos();
    QSignalSpy moved(&dlg, SIGNAL(SigMoveDialog(QPoint)));
    kittest::Mouse(&dlg, QEvent::MouseButtonPress, QPoint(100, 10));
    kittest::Mouse(&dlg, QEvent::MouseMove, QPoint(200, 60), Qt::NoButton);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(dlg.pos(), start);
}

// exec(true) runs the dialog application modal and exec(false) window modal. The check reads the
// modality while the dialog runs, and exec returns the 1 that WhenModal ends it with.
TEST(DialogEx, ExecSetsTheModality)
{
    for (bool app : {true, false}) {
        QDialogEx dlg(0, nullptr);
        Qt::WindowModality seen = Qt::NonModal;
        WhenModal<QDialogEx>([&seen](QDialogEx* d) { seen = d->windowModality(); }, 1);
        EXPECT_EQ(dlg.exec(app), 1);
        EXPECT_EQ(seen, app ? Qt::ApplicationModal : Qt::WindowModal);
    }
}

// SetActivateDialg and SetDeactivateDilog leave every pixel of the grabbed dialog as it was.
TEST(DialogEx, ActivationChangesNothingOnScreen)
{
    QDialogEx dlg(0, nullptr);
    dlg.resize(300, 200);
    QString title = QStringLiteral("Look");
    dlg.SetTitleText(title);
    const QImage before = dlg.grab().toImage();
    dlg.SetActivateDialg();
    EXPECT_EQ(dlg.grab().toImage(), before);
    dlg.SetDeactivateDilog();
    EXPECT_EQ(dlg.grab().toImage(), before);
}

// The default message box is 414 x 210. With icon 2 and a cancel flag, the icon label shows a
// pixmap, OK reads " OK " with blanks, and Cancel is a visible 82 x 27 button.
TEST(MessageBoxDlg, WarningWithCancel)
{
    QMessageBoxDlg dlg(nullptr);
    EXPECT_EQ(dlg.size(), QSize(414, 210));
    dlg.SetMsgText(QStringLiteral("Exit"), QStringLiteral("Are you sure?"), true, 2);
    dlg.show();
    QLabel* text = ChildWithText<QLabel>(dlg, QStringLiteral("Are you sure?"));
    ASSERT_NE(text, nullptr);
    QLabel* icon = IconLabel(dlg, text);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(TitleLabel(dlg)->text(), QStringLiteral(" Exit"));
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
    ASSERT_NE(ChildWithText<QPushButtonExColor>(dlg, QStringLiteral(" OK ")), nullptr);
    QPushButtonEx* cancel = ChildWithText<QPushButtonEx>(dlg, QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->size(), QSize(82, 27));
}

// With icon 0 and no Cancel, the icon label is hidden and OK reads "OK". Return and the OK button
// close with result 1, and the close image button closes with 0. Escape is ignored first in each
// case.
TEST(MessageBoxDlg, InformationWithoutCancelAnswersByButtonsAndKeys)
{
    struct Case
    {
        const char* how;
        int result;
    };
    const Case cases[] = {{"enter", 1}, {"close", 0}, {"ok", 1}};
    for (const Case& c : cases) {
        QMessageBoxDlg dlg(nullptr);
        dlg.SetMsgText(QStringLiteral("Lumo"), QStringLiteral("Done."), false, 0);
        ShowActive(dlg);
        QLabel* icon = IconLabel(dlg, ChildWithText<QLabel>(dlg, QStringLiteral("Done.")));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->isVisible());
        QPushButtonExColor* ok = ChildWithText<QPushButtonExColor>(dlg, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_FALSE(ChildWithText<QPushButtonEx>(dlg, QStringLiteral("Cancel"))->isVisible());
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        const QString how = QLatin1String(c.how);
        if (how == QLatin1String("enter")) {
            // Return goes to the focus widget when there is one, otherwise to the dialog itself.
            QTest::keyClick(dlg.focusWidget() ? dlg.focusWidget() : &dlg, Qt::Key_Return);
        } else if (how == QLatin1String("ok")) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            QImageButton* close = dlg.findChild<QImageButton*>();
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
        }
        EXPECT_FALSE(dlg.isVisible()) << c.how;
        EXPECT_EQ(dlg.result(), c.result) << c.how;
    }
}

// The three-argument constructor gives the 400 x 200 form. Its flag alone decides whether Cancel
// is visible, and OK is the default button, so Return presses it.
TEST(MessageBoxDlg, IpConfiguratorForm)
{
    QMessageBoxDlg withCancel(nullptr, QStringLiteral("Message"), QStringLiteral("Saved."), true);
    withCancel.show();
    EXPECT_EQ(withCancel.size(), QSize(400, 200));
    EXPECT_EQ(TitleLabel(withCancel)->text(), QStringLiteral(" Message"));
    EXPECT_TRUE(ChildWithText<QPushButtonEx>(withCancel, QStringLiteral("Cancel"))->isVisible());
    QMessageBoxDlg plain(nullptr, QStringLiteral("Message"), QStringLiteral("Saved."), false);
    plain.show();
    EXPECT_FALSE(ChildWithText<QPushButtonEx>(plain, QStringLiteral("Cancel"))->isVisible());
    QPushButtonExColor* ok = ChildWithText<QPushButtonExColor>(plain, QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
}

// Whether the label shows its whole text: its lines fit its height at its width, and the label
// lies inside its dialog.
bool ShowsWhole(QWidget& dlg, QLabel* text)
{
    // The label counts as whole when the height its wrapped text needs at its present width is no
    // more than its height. Its rectangle, mapped into dialog coordinates, must also lie inside
    // the dialog.
    const QRect inDialog(text->mapTo(&dlg, QPoint(0, 0)), text->size());
    return text->heightForWidth(text->width()) <= text->height() && dlg.rect().contains(inDialog);
}

// A message naming a long path is shown whole: each box grows from its usual size as far as the
// text needs (within the screen), and the same box shrinks back for a short message.
TEST(MessageBoxDlg, EveryFormShowsALongMessageWholeAndShrinksBackForAShortOne)
{
    // Six folder names of 26 characters make the message 233 characters long in all, far wider
    // than any usual box width.
    const QString path = QStringLiteral("/opt/lumo/") + QStringLiteral("a-folder-with-a-long-name/").repeated(6) +
                         QStringLiteral("User Manual of Lumo Client Software for Linux_En.pdf");
    const QString longText = path + QStringLiteral(" was not found.");
    const QString shortText = QStringLiteral("Done.");
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    struct Form
    {
        const char* name;
        std::function<QDialog*()> make;
        std::function<void(QDialog*, const QString&)> fill;
        QSize usual;
    };
    // Each form pairs a maker, a filler that puts the text in and the size the form has for a
    // short message: 414 x 210, 420 x 205, 400 x 200, 414 x 210 and 400 x 200.
    const Form forms[] = {
        {"client box", [] { return new QMessageBoxDlg(nullptr); },
         [](QDialog* d, const QString& t) { static_cast<QMessageBoxDlg*>(d)->SetMsgText(QStringLiteral("Hint"), t, false, 2); },
         QSize(414, 210)},
        {"updater box", [] { return new QMessageBoxDlg(nullptr, 0); },
         [](QDialog* d, const QString& t) { static_cast<QMessageBoxDlg*>(d)->SetInfo(t, QString(), QStringLiteral("Lumo")); },
         QSize(420, 205)},
        {"configurator box", [] { return new QMessageBoxDlg(nullptr, QStringLiteral("Error"), QStringLiteral("-"), false); },
         [](QDialog* d, const QString& t) { static_cast<QMessageBoxDlg*>(d)->SetMsgText(QStringLiteral("Error"), t, false, 0); },
         QSize(400, 200)},
        {"notice", [] { return new QShowMessageDlg(nullptr, 0); },
         [](QDialog* d, const QString& t) { static_cast<QShowMessageDlg*>(d)->SetInfo(t, QString(), QStringLiteral("Hint"), 2); },
         QSize(414, 210)},
        {"hint", [] { return new QHintAdjustDlg(nullptr, QStringLiteral("Hint"), QStringLiteral("-")); },
         [](QDialog* d, const QString& t) { static_cast<QHintAdjustDlg*>(d)->SetMsgText(QStringLiteral("Hint"), t); },
         QSize(400, 200)},
    };
    for (const Form& f : forms) {
        std::unique_ptr<QDialog> dlg(f.make());
        f.fill(dlg.get(), longText);
        QLabel* text = ChildWithText<QLabel>(*dlg, longText);
        ASSERT_NE(text, nullptr) << f.name;
        // Filling with the long text has already widened the box before it is shown, yet it stays
        // within the screen's available width and height.
        EXPECT_GT(dlg->width(), f.usual.width()) << f.name;
        EXPECT_LE(dlg->width(), screen.width()) << f.name;
        EXPECT_LE(dlg->height(), screen.height()) << f.name;
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        EXPECT_TRUE(ShowsWhole(*dlg, text)) << f.name << ": " << text->width() << " x " << text->height() << " needs " << text->heightForWidth(text->width()) << " dlg " << dlg->width() << "x" << dlg->height() << " parent " << text->parentWidget()->height();
        // Filled again while it is hidden, as the client's one box is for each message.
        dlg->hide();
        // The same box, filled with a short text while hidden, returns exactly to its usual size.
        f.fill(dlg.get(), shortText);
        EXPECT_EQ(dlg->size(), f.usual) << f.name;
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        EXPECT_TRUE(ShowsWhole(*dlg, ChildWithText<QLabel>(*dlg, shortText))) << f.name;
    }
}

TEST(MessageBoxDlg, FirmwareUpdaterFormShowsDetailsOnDemand)
{
    // The updater form starts with a fixed window title. SetInfo's third argument then replaces
    // it.
    QMessageBoxDlg dlg(nullptr, 0);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Lumo"));
    EXPECT_EQ(dlg.size(), QSize(420, 205));
    // As the updater shows it: on top of its window.
    dlg.setWindowFlags(dlg.windowFlags() | Qt::WindowStaysOnTopHint);
    dlg.SetInfo(QStringLiteral("Upgrade failed."), QStringLiteral("code 0x80000400"), QStringLiteral("Firmware"));
    dlg.setWindowModality(Qt::WindowModal);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QPoint shownAt = dlg.pos();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Firmware"));
    QPushButtonExColor* details = ChildWithText<QPushButtonExColor>(dlg, QStringLiteral("Show Details"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->size(), QSize(100, 30));
    // Show Details (100 x 30) grows the box from 205 to 380 px high without moving it and reads
    // "Hide Details". A second click shrinks it back. Close ends with result 1.
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_EQ(dlg.size(), QSize(420, 380));
    EXPECT_EQ(dlg.pos(), shownAt) << "the box grows where it stands";
    EXPECT_EQ(details->text(), QStringLiteral("Hide Details"));
    EXPECT_TRUE(dlg.findChild<QTextEdit*>()->isVisible());
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_EQ(dlg.size(), QSize(420, 205));
    QTest::mouseClick(ChildWithText<QPushButtonEx>(dlg, QStringLiteral("Close")), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), 1);

    // With empty details, the Show Details button stays hidden.
    QMessageBoxDlg bare(nullptr, 0);
    bare.SetInfo(QStringLiteral("x"), QString(), QStringLiteral("Lumo"));
    bare.show();
    EXPECT_FALSE(ChildWithText<QPushButtonExColor>(bare, QStringLiteral("Show Details"))->isVisible());
}

TEST(ShowMessageDlg, WithoutDetailsOneBlueOkButtonHasTheFocus)
{
    struct Case
    {
        int icon;
        const char* ok;
    };
    // OK reads " OK " with blanks only for icon 2. For icons 0 and 1 it reads "OK".
    for (const Case& c : {Case{0, "OK"}, Case{1, "OK"}, Case{2, " OK "}}) {
        QShowMessageDlg dlg(nullptr, 0);
        dlg.SetInfo(QStringLiteral("Saved."), QString(), QStringLiteral("Capture"), c.icon);
        ShowActive(dlg);
        // The title label keeps its fixed text whatever title is passed. That title becomes only
        // the window title.
        EXPECT_EQ(TitleLabel(dlg)->text(), QStringLiteral(" Lumo"));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Capture"));
        EXPECT_FALSE(ChildWithText<QPushButtonExColor>(dlg, QStringLiteral("Show Details"))->isVisible());
        QPushButtonEx* ok = ChildWithText<QPushButtonEx>(dlg, QLatin1String(c.ok));
        ASSERT_NE(ok, nullptr) << c.icon;
        EXPECT_TRUE(ok->styleSheet().contains(QStringLiteral("btn/btn.png")));
        // OK has the focus when the dialog is shown, so Return on it accepts with result 1 and
        // hides the dialog.
        EXPECT_TRUE(ok->hasFocus());
        QTest::keyClick(ok, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), 1);
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST(ShowMessageDlg, DetailsGrowAndShrinkTheDialog)
{
    QShowMessageDlg dlg(nullptr, 0);
    dlg.SetInfo(QStringLiteral("Failed."), QStringLiteral("the details"), QStringLiteral("Lumo"), 1);
    dlg.show();
    QPushButtonExColor* details = ChildWithText<QPushButtonExColor>(dlg, QStringLiteral("Show Details"));
    ASSERT_NE(details, nullptr);
    // This dialog's Show Details button is 101 x 30. Clicking it grows the dialog from 210 to 340
    // px and shows the details in a disabled text edit. A second click shrinks it back and hides
    // them.
    EXPECT_EQ(details->size(), QSize(101, 30));
    ASSERT_NE(ChildWithText<QPushButtonEx>(dlg, QStringLiteral("Close")), nullptr);
    QTextEdit* text = dlg.findChild<QTextEdit*>();
    EXPECT_FALSE(text->isVisible());
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_EQ(dlg.size(), QSize(414, 340));
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(text->isEnabled());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("the details"));
    EXPECT_EQ(details->text(), QStringLiteral("Hide Details"));
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_EQ(dlg.size(), QSize(414, 210));
    EXPECT_FALSE(text->isVisible());
}

TEST(ShowMessageDlg, ShowMessageCentresAndRunsTheDialog)
{
    QPoint pos;
    QString title;
    WhenModal<QShowMessageDlg>(
        [&](QShowMessageDlg* d) {
            pos = d->pos();
            title = d->windowTitle();
        },
        1);
    // ShowMessage runs the notice modally and centres it on the desktop by its 414 x 210 size. On
    // a 1920 x 1080 desktop it sits at ((1920-414)/2, (1080-210)/2) = (753, 435).
    QFunction::ShowMessage(nullptr, QStringLiteral("Camera lost."), QString(), QStringLiteral("Lumo"), 2);
    const QRect desk = QApplication::desktop()->geometry();
    EXPECT_EQ(pos, QPoint((desk.width() - 414) / 2, (desk.height() - 210) / 2));
    EXPECT_EQ(title, QStringLiteral("Lumo"));
}

TEST(HintAdjustDlg, BothAnswersCloseAndTheSignalTellsWhich)
{
    // Both answers accept with result 1 and hide the dialog. SigBtnAccepted carries true for "To
    // Adjust" and false for "Ignore".
    for (bool adjust : {false, true}) {
        QHintAdjustDlg dlg(nullptr, QStringLiteral("Hint"), QStringLiteral("Packet size too large."));
        EXPECT_EQ(dlg.size(), QSize(400, 200));
        EXPECT_EQ(dlg.objectName(), QStringLiteral("QHintAdjustDlg"));
        dlg.show();
        QSignalSpy spy(&dlg, SIGNAL(SigBtnAccepted(bool)));
        QWidget* button = adjust ? static_cast<QWidget*>(ChildWithText<QPushButtonExColor>(dlg, QStringLiteral("To Adjust")))
                                 : static_cast<QWidget*>(ChildWithText<QPushButtonEx>(dlg, QStringLiteral("Ignore")));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toBool(), adjust);
        EXPECT_EQ(dlg.result(), 1);
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST(LoadingDlg, BlocksInputWhileItRunsOffScreen)
{
    QWidget other;
    other.show();
    QLoadingDlg dlg(nullptr);
    // The loading dialog is placed off screen at 1 x 1 and has no child widgets. Its exec still
    // runs application modal, and WhenModal ends it with 0.
    dlg.setGeometry(4000, 4000, 1, 1);
    EXPECT_TRUE(dlg.children().isEmpty() || dlg.findChildren<QWidget*>().isEmpty());
    bool blocked = false;
    WhenModal<QLoadingDlg>(
        [&](QLoadingDlg* d) { blocked = d == &dlg && d->windowModality() == Qt::ApplicationModal; }, 0);
    dlg.exec();
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
}

TEST(SaveDoneHintDlg, ClosesItselfAndARepeatedTextRestartsTheCount)
{
    QSaveDoneHintDlg toast(nullptr, QString(), QString());
    // The toast is 70 px high and keeps the path it was given.
    toast.SetMsgText(QStringLiteral("Image saved."), QStringLiteral("/tmp"));
    EXPECT_EQ(toast.height(), 70);
    EXPECT_EQ(toast.SavedPath(), QStringLiteral("/tmp"));
    QSignalSpy finished(&toast, SIGNAL(finished(int)));
    QElapsedTimer sinceRestart;
    // A second SetMsgText at 500 ms restarts the count, so the toast closes itself only after a
    // full period counted from then. finished is emitted once, so the restart does not close and
    // reopen it.
    QTimer::singleShot(500, [&] {
        toast.SetMsgText(QStringLiteral("Image saved again."), QStringLiteral("/tmp"));
        sinceRestart.start();
    });
    EXPECT_EQ(toast.exec(), 1);
    ASSERT_TRUE(sinceRestart.isValid());
    EXPECT_GE(sinceRestart.elapsed(), 1900); // a coarse timer fires at most 5 % early
    EXPECT_EQ(finished.count(), 1);
}

// Opening a file or folder with the desktop's program: a missing path, or a desktop without such a
// program (the offscreen platform has none), is said in a message that names the path.
TEST(OpenWithDesktop, AFileThatCannotBeOpenedIsNamedInAMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("manual.pdf"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString path;
        QString message;
    };
    // A missing path is named as "not found". An existing file or folder with no program to open
    // it gets the "No program to open" message. OpenWithDesktop returns false in every case.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.pdf")), dir.filePath(QStringLiteral("missing.pdf")) + " was not found."},
        {existing, "No program to open " + existing + " was found on this desktop."},
        {dir.path(), "No program to open " + dir.path() + " was found on this desktop."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString shown;
        // The check records the label's text only if the message box shows exactly the expected
        // text, then closes the box with 0.
        WhenModal<QShowMessageDlg>([&](QShowMessageDlg* box) {
            if (QLabel* l = ChildWithText<QLabel>(*box, c.message))
                shown = l->text();
        }, 0);
        EXPECT_FALSE(QKitSystem::OpenWithDesktop(nullptr, c.path));
        EXPECT_EQ(shown, c.message);
    }
    // The capture notice's "View" says so too.
    QSaveDoneHintDlg toast(nullptr, QStringLiteral("Image saved."), existing);
    QString shown;
    WhenModal<QShowMessageDlg>([&](QShowMessageDlg* box) {
        if (ChildWithText<QLabel>(*box, cases[1].message))
            shown = cases[1].message;
    }, 0);
    QPushButton* view = ChildWithText<QPushButton>(toast, QStringLiteral("View"));
    ASSERT_NE(view, nullptr);
    view->click();
    EXPECT_EQ(shown, cases[1].message);
}
