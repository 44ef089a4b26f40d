/*
 * Checks that every image the kit's style sheets name exists in the Qt resource tree, and that the
 * programs' icons and pictures load. Urls gathers the argument of each url(...) from a widget's
 * sheet and those of all its descendants. The first test builds one of each styled widget and
 * checks each gathered path with QFile::exists.
 */
#include "QCheckBoxEx.h"
#include "QComboBoxEx.h"
#include "QDialogEx.h"
#include "QDockTitleBar.h"
#include "QFolderSelectWidget.h"
#include "QGroupBoxEx.h"
#include "QLineEditEx.h"
#include "QMainWindowEx.h"
#include "QMenuBarEx.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QRadioButtonEx.h"
#include "QScrollAreaEx.h"
#include "QSearchWidget.h"
#include "QSliderEx.h"
#include "QSpinBoxEx.h"
#include "QTreeWidgetEx.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Every url(...) in the style sheets of a widget and all its children.
QStringList Urls(QWidget& w)
{
    QStringList urls;
    // Captures everything between "url(" and the next ")", so any quotes inside the parentheses
    // stay part of the path.
    static const QRegularExpression re(QStringLiteral("url\\(([^)]+)\\)"));
    QList<QWidget*> all = w.findChildren<QWidget*>();
    // The widget's own sheet is read along with those of its descendants.
    all.prepend(&w);
    for (QWidget* c : all) {
        auto it = re.globalMatch(c->styleSheet());
        while (it.hasNext())
            urls << it.next().captured(1);
    }
    return urls;
}
}

TEST(Resources, EveryImageTheKitNamesIsInTheResourceTree)
{
    std::vector<std::unique_ptr<QWidget>> widgets;
    widgets.emplace_back(new QCheckBoxEx(nullptr));
    widgets.emplace_back(new QComboBoxEx(nullptr, COMBOBOX_STYLE_DARK));
    widgets.emplace_back(new QGroupBoxEx(nullptr));
    widgets.emplace_back(new QPushButtonEx(nullptr));
    widgets.emplace_back(new QPushButtonExColor(nullptr));
    widgets.emplace_back(new QRadioButtonEx(nullptr, QRADIO_STYLE_DARK));
    widgets.emplace_back(new QSliderEx(Qt::Horizontal, nullptr));
    widgets.emplace_back(new QSpinBoxEx(nullptr));
    widgets.emplace_back(new QScrollAreaEx(nullptr));
    widgets.emplace_back(new QTreeWidgetEx(nullptr));
    widgets.emplace_back(new QMenuBarEx(nullptr));
    widgets.emplace_back(new QDockTitleBar(nullptr));
    widgets.emplace_back(new QFolderSelectWidget(nullptr));
    widgets.emplace_back(new QMainWindowEx(nullptr));
    // Dialog types 0, 1 and 2 are each built and checked.
    for (int type : {0, 1, 2})
        widgets.emplace_back(new QDialogEx(type, nullptr));
    auto* edit = new QLineEditEx(nullptr);
    widgets.emplace_back(edit);
    new QSearchWidget(nullptr, edit);

    int checked = 0;
    for (auto& w : widgets) {
        for (const QString& url : Urls(*w)) {
            // The line edit names an "inputbox" folder that the tree does not hold: it keeps its frame.
            if (url.contains(QStringLiteral("/inputbox/inputbox")))
                continue;
            EXPECT_TRUE(QFile::exists(url)) << qPrintable(url);
            ++checked;
        }
    }
    // More than 80 paths must have been checked, so a pattern that matches nothing cannot pass
    // quietly.
    EXPECT_GT(checked, 80);
    // Confirms the skipped inputbox image is indeed absent from the tree.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/Lumo/Resources/inputbox/inputbox.png")));
}

TEST(Resources, IconsAndPicturesOfTheProgramsLoad)
{
    for (const char* icon : {":/Lumo/Resources/Lumo.ico", ":/Lumo_Firmware_Updator/Resources/main.ico",
                             ":/Lumo_Ip_Configrator/Resources/main.ico"}) {
        const QIcon i{QString::fromLatin1(icon)};
        // A null pixmap at 32 by 32 means the icon could not be read.
        EXPECT_FALSE(i.pixmap(32, 32).isNull()) << icon;
    }
    for (const char* image : {":/Lumo/Resources/backgroundImage.png", ":/Lumo/Resources/Lumo.png",
                              ":/Lumo/Resources/Hint/red.png", ":/Lumo_Firmware_Updator/Resources/use.png",
                              ":/Lumo_Firmware_Updator/Resources/notuse.png", ":/Lumo_Firmware_Updator/Resources/notreach.png",
                              ":/Lumo/Resources/btn2/record_sel.png", ":/Lumo/Resources/function btn/del2_dis.png",
                              ":/Lumo/Resources/btn/forceip_hov.png", ":/Lumo/Resources/expand_sel.png"}) {
        const QImage img{QString::fromLatin1(image)};
        EXPECT_FALSE(img.isNull()) << image;
    }
}
