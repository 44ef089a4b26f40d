// Every dialog kind of the kit on a real X server (the Xvfb this test runs on), read back from the
// screen and written as PNG files into the build tree.
#include "QCheckBoxEx.h"
#include "QComboBoxEx.h"
#include "QDialogEx.h"
#include "QFolderSelectWidget.h"
#include "QGroupBoxEx.h"
#include "QHintAdjustDlg.h"
#include "QImageButton.h"
#include "QIntegerParamSetCtrl.h"
#include "QLineEditEx.h"
#include "QLoadingDlg.h"
#include "QMainWindowEx.h"
#include "QMenuEx.h"
#include "QMessageBoxDlg.h"
#include "QPropertyComboBox.h"
#include "QPropertyLineEdit.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QRadioButtonEx.h"
#include "QSaveDoneHintDlg.h"
#include "QShowMessageDlg.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"
#include "QStatusLabel.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"
#include "ORXCustomDrawRect.h"

#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Counts the distinct pixel values by putting every pixel into a set, so a blank or half-painted
// grab scores low; a 420×260 window costs 109,200 inserts per call.
int DistinctColours(const QImage& img)
{
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    return colours.size();
}

// The window as the X server shows it, once it has been painted.
// again: called before every try, for a widget that hides itself (on a loaded machine the
// shot may come later than its time on screen).
QImage Shot(QWidget& w, const char* name, int minColours, const std::function<void()>& again = {})
{
    w.move(20, 20);
    w.show();
    // EXPECT rather than ASSERT, so a window that is never exposed is still grabbed and its PNG
    // still written.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QImage img;
    (void)QTest::qWaitFor(
        [&] {
            // Runs first on every try, so a self-hiding widget is shown again before it is
            // repainted and grabbed.
            if (again) again();
            w.repaint();
            // Reads the pixels back from the X server by window id, so the image is what the
            // screen holds, not what the widget would render into a pixmap.
            img = QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage();
            // Tries repeat until the grab reaches minColours or 10000 ms pass; the wait's result
            // is dropped, so on timeout the last grab is saved and the caller's own colour check
            // fails.
            return DistinctColours(img) >= minColours;
        },
        10000);
    // LM_KIT_SHOT_DIR is a string literal joined to "/%1.png", so the shot "menu" lands in that
    // directory as menu.png; mkpath creates the directory when it is absent.
    QDir().mkpath(QStringLiteral(LM_KIT_SHOT_DIR));
    img.save(QStringLiteral(LM_KIT_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
    return img;
}

// The kit's title strip is blue: the frame was drawn from the resources.
bool HasKitTitle(const QImage& img)
{
    // Row 17 falls inside the title strip and the centre column is sampled; a pixel such as (40,
    // 110, 220) passes, while grey or white fails the red or blue limit.
    const QColor c = img.pixelColor(img.width() / 2, 17);
    return c.blue() > 150 && c.red() < 120;
}

// Asks for at least 20 colours, both as the wait target and as a checked result, plus a blue title
// strip; each failure is tagged with the shot's name.
void ExpectKitDialog(QWidget& w, const char* name)
{
    const QImage img = Shot(w, name, 20);
    EXPECT_GE(DistinctColours(img), 20) << name;
    EXPECT_TRUE(HasKitTitle(img)) << name;
}

// One grid with a control of each kind: small controls in columns 0 and 1, wide ones spanning
// both, the tree filling column 2 over rows 0 to 6 and the status label in row 7. Nothing here has
// a parent; the caller must install the returned layout.
QLayout* Gallery()
{
    auto* grid = new QGridLayout;
    auto* check = new QCheckBoxEx(QStringLiteral("Check box"), nullptr);
    check->setChecked(true);
    grid->addWidget(check, 0, 0);
    grid->addWidget(new QRadioButtonEx(QStringLiteral("Radio"), nullptr), 0, 1);
    auto* combo = new QComboBoxEx(nullptr, COMBOBOX_STYLE_DARK);
    combo->addItem(QStringLiteral("Continuous"));
    grid->addWidget(combo, 1, 0);
    auto* spin = new QSpinBoxEx(nullptr);
    spin->setValue(12);
    grid->addWidget(spin, 1, 1);
    grid->addWidget(new QPushButtonEx(QStringLiteral("Light"), nullptr), 2, 0);
    grid->addWidget(new QPushButtonExColor(QStringLiteral("Blue"), nullptr), 2, 1);
    auto* slider = new QSliderSpinCtrl(nullptr, 1);
    slider->SetRange(0, 10);
    slider->SetValue(3.5f);
    grid->addWidget(slider, 3, 0, 1, 2);
    auto* integer = new QIntegerParamSetCtrl(nullptr);
    integer->SetRange(0, 100);
    integer->SetValue(40);
    grid->addWidget(integer, 4, 0, 1, 2);
    auto* folder = new QFolderSelectWidget(nullptr);
    folder->setText(QDir::tempPath());
    grid->addWidget(folder, 5, 0, 1, 2);
    auto* rect = new ORXCustomDrawRect(2448, 2048, nullptr);
    // A fixed 260×200 size keeps the drawing area the same in every shot, whatever the 2448×2048
    // it is built with.
    rect->setFixedSize(260, 200);
    rect->setCurrentRect(400, 300, 1200, 900);
    grid->addWidget(rect, 6, 0, 1, 2);
    auto* tree = new QTreeWidgetEx(nullptr);
    tree->setHeaderLabels({QStringLiteral("Feature"), QStringLiteral("Value")});
    auto* cat = new QTreeWidgetItemEx(tree, QStringList{QStringLiteral("Image Format Control")});
    // The cast picks the parent-item constructor, so Width becomes a child row of the category,
    // which expandAll then shows.
    new QTreeWidgetItemEx(static_cast<QTreeWidgetItem*>(cat), QStringList{QStringLiteral("Width"), QStringLiteral("2448")});
    tree->expandAll();
    grid->addWidget(tree, 0, 2, 7, 1);
    grid->addWidget(new QStatusLabel(nullptr), 7, 0);
    return grid;
}
}

TEST(KitScreenshots, FramelessDialogsOfEveryBottomType)
{
    // One dialog per bottom type, saved as dialog_type0 to dialog_type2; each is destroyed before
    // the next is built.
    for (int type : {0, 1, 2}) {
        QDialogEx dlg(type, nullptr);
        QString title = QStringLiteral("Dialog type %1").arg(type);
        dlg.SetTitleText(title);
        auto* layout = new QVBoxLayout;
        layout->addWidget(new QLabel(QStringLiteral("Content of a kit dialog")));
        dlg.SetLayoutEx(layout);
        dlg.resize(420, 260);
        // The byte array is kept in a local so the pointer from constData stays valid through the
        // call.
        const QByteArray name = QStringLiteral("dialog_type%1").arg(type).toLatin1();
        ExpectKitDialog(dlg, name.constData());
    }
}

TEST(KitScreenshots, MessageDialogs)
{
    QMessageBoxDlg box(nullptr);
    box.SetMsgText(QStringLiteral("Lumo"), QStringLiteral("Do you want to exit?"), true, 2);
    ExpectKitDialog(box, "message_box");

    QMessageBoxDlg ipBox(nullptr, QStringLiteral("Message"), QStringLiteral("The IP address has been used by other devices."), false);
    ExpectKitDialog(ipBox, "message_box_ipconfig");

    QMessageBoxDlg fwBox(nullptr, 0);
    fwBox.SetInfo(QStringLiteral("Upgrade failed."), QStringLiteral("Result 0x80000400"), QStringLiteral("Lumo"));
    // Calling the slot directly puts the expanded details into the shot.
    fwBox.OnBtnDetails();
    ExpectKitDialog(fwBox, "message_box_firmware");

    QShowMessageDlg notice(nullptr, 0);
    notice.SetInfo(QStringLiteral("Camera connected."), QString(), QStringLiteral("Lumo"), 0);
    ExpectKitDialog(notice, "show_message");

    QShowMessageDlg details(nullptr, 0);
    details.SetInfo(QStringLiteral("Failed to set the attribute value."), QStringLiteral("Node: ExposureTime"),
                    QStringLiteral("Lumo"), 1);
    details.OnBtnDetails();
    ExpectKitDialog(details, "show_message_details");

    QHintAdjustDlg hint(nullptr, QStringLiteral("Hint"), QStringLiteral("The packet size is larger than the MTU."));
    ExpectKitDialog(hint, "hint_adjust");
}

TEST(KitScreenshots, ToastAndLoading)
{
    QSaveDoneHintDlg toast(nullptr, QString(), QString());
    // Passed to Shot as its again step: each try sets the text, which restarts the toast's two
    // seconds, and shows it, so a late grab still finds it on screen.
    auto showToast = [&] {
        toast.SetMsgText(QStringLiteral("Image saved."), QStringLiteral("/tmp"));  // its 2 s begin anew
        toast.show();
    };
    showToast();
    toast.resize(420, 70);
    const QImage img = Shot(toast, "save_done_hint", 10, showToast);
    EXPECT_GE(DistinctColours(img), 10);

    // The loading dialog draws nothing by design: one flat colour.
    QLoadingDlg loading(nullptr);
    loading.resize(80, 40);
    // With a minimum of one colour the first grab ends the wait; the check then demands exactly
    // one.
    const QImage flat = Shot(loading, "loading", 1);
    EXPECT_EQ(DistinctColours(flat), 1);
}

TEST(KitScreenshots, MainWindowsAndControlGallery)
{
    QMainWindowEx window(nullptr);
    QString title = QStringLiteral("Lumo");
    window.SetTitleText(title);
    QMenuEx file(nullptr), help(nullptr);
    file.addAction(QStringLiteral("Exit"));
    window.AddTitleBarMenu(QStringLiteral("File"), &file);
    window.AddTitleBarMenu(QStringLiteral("Help"), &help);
    window.SetLayoutEx(Gallery());
    window.resize(900, 560);
    ExpectKitDialog(window, "main_window_gallery");

    // The second argument builds the tool form.
    QMainWindowEx tool(nullptr, true);
    tool.SetTitleText(title);
    tool.resize(500, 300);
    ExpectKitDialog(tool, "main_window_tool");

    QMenuEx menu(nullptr);
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Close"));
    // Making the first item active draws its highlight, so the menu's shot needs at least three
    // colours.
    menu.setActiveAction(menu.actions().first());
    const QImage img = Shot(menu, "menu", 3);
    EXPECT_GE(DistinctColours(img), 3);
}
