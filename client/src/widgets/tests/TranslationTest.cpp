/*
 * Checks that the widget kit's dialog, hint dialog, message box and dock title bar change their
 * texts when translators are installed, and change back when they are removed. The widgets are
 * built before any translator is installed. Installing both catalogues and running processEvents
 * delivers Qt's language change, and most widgets then show new texts at once. The message box
 * changes its buttons only on its next SetMsgText. Removing the translators restores the source
 * texts.
 */
#include "KitTestUtil.h"
#include "QDialogEx.h"
#include "QDockTitleBar.h"
#include "QHintAdjustDlg.h"
#include "QImageButton.h"
#include "QMessageBoxDlg.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"

#include <QApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace
{
using kittest::ChildWithText;

// The expected translated text of the OK button, checked on both the dialog and the message box.
const QString kOkZh = QString::fromUtf8("\xe7\xa1\xae\xe5\xae\x9a");
}

TEST(Translation, LanguageChangeRetranslatesTheKitTexts)
{
    QTranslator translator;
    // ASSERT because every check below needs the kit's catalogue; the Qt catalogue is only an
    // EXPECT.
    ASSERT_TRUE(translator.load(QStringLiteral(LM_KIT_QM_DIR "/lumo2_en.qm")));
    QTranslator qt;
    EXPECT_TRUE(qt.load(QStringLiteral(LM_KIT_QM_DIR "/qt_zh_CN.qm")));

    QDialogEx dlg(2, nullptr);
    QHintAdjustDlg hint(nullptr, QStringLiteral("Hint"), QStringLiteral("text"));
    QMessageBoxDlg box(nullptr);
    box.SetMsgText(QStringLiteral("Lumo"), QStringLiteral("Exit?"), true, 0);
    QDockTitleBar bar(nullptr);

    QApplication::installTranslator(&translator);
    QApplication::installTranslator(&qt);
    // Delivers the LanguageChange events that installTranslator posts; without this call the texts
    // would not have changed yet.
    QApplication::processEvents();
    EXPECT_EQ(dlg.GetOKBtn()->text(), kOkZh);
    EXPECT_NE(ChildWithText<QPushButtonExColor>(hint, QString::fromUtf8("\xe5\x8e\xbb\xe8\xb0\x83\xe6\x95\xb4")), nullptr);
    EXPECT_NE(ChildWithText<QPushButtonEx>(hint, QString::fromUtf8("\xe5\xbf\xbd\xe7\x95\xa5")), nullptr);
    EXPECT_EQ(bar.findChild<QImageButton*>()->toolTip(), QString::fromUtf8("\xe5\x85\xb3\xe9\x97\xad"));
    // The message box's own buttons wait for the next SetMsgText.
    EXPECT_NE(ChildWithText<QPushButtonExColor>(box, QStringLiteral("OK")), nullptr);
    // The same call again, so the message box rebuilds its buttons under the installed
    // translators.
    box.SetMsgText(QStringLiteral("Lumo"), QStringLiteral("Exit?"), true, 0);
    EXPECT_NE(ChildWithText<QPushButtonExColor>(box, kOkZh), nullptr);

    // After both translators are removed and the events are processed, the texts must be the
    // untranslated source strings.
    QApplication::removeTranslator(&qt);
    QApplication::removeTranslator(&translator);
    QApplication::processEvents();
    EXPECT_EQ(dlg.GetOKBtn()->text(), QStringLiteral("OK"));
    EXPECT_NE(ChildWithText<QPushButtonEx>(hint, QStringLiteral("Ignore")), nullptr);
}
