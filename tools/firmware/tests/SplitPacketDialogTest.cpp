// The split-packet dialog driven through its buttons and file dialogs: models listed per device
// type, a one-model package written where the user chose, refusals with their messages.
#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FirmwarePacker.h"
#include "QLineEditEx.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QSplitPacketDialog.h"
#include "UiDriver.h"

using namespace fwtest;

namespace {

// Fixture whose members are built in declaration order: the temporary folder, the driver and its
// polling timer, then the dialog. They are destroyed in the reverse order, so the dialog goes
// first.
class SplitDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The key must be set before BuildPackage writes the package that the tests split.
        ASSERT_TRUE(firm_set_secret_key(TestKey(), FIRM_KEY_LEN));
        big = dir.path() + "/multi.dav";
        WriteFile(big.toStdString(), BuildPackage(TwoSectionTable(), TwoSectionFiles()));
        dialog.show();
        // Finds the controls by object name; the ASSERT at the end stops the test if any one is
        // missing.
        table = dialog.findChild<QTableWidget*>("ModelTable");
        bigEdit = dialog.findChild<QLineEditEx*>("BigPacketEdit");
        smallEdit = dialog.findChild<QLineEditEx*>("SmallPacketEdit");
        selectBig = dialog.findChild<QPushButtonEx*>("SelectBigButton");
        selectSmall = dialog.findChild<QPushButtonEx*>("SelectSmallButton");
        split = dialog.findChild<QPushButtonExColor*>("SplitButton");
        ASSERT_TRUE(table && bigEdit && smallEdit && selectBig && selectSmall && split);
    }
    void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    QTemporaryDir dir;
    QString big;
    UiDriver driver;
    QSplitPacketDialog dialog;
    QTableWidget* table = nullptr;
    QLineEditEx* bigEdit = nullptr;
    QLineEditEx* smallEdit = nullptr;
    QPushButtonEx* selectBig = nullptr;
    QPushButtonEx* selectSmall = nullptr;
    QPushButtonExColor* split = nullptr;
};

}  // namespace

TEST_F(SplitDialog, ListsEveryModelAndWritesTheChosenOne) {
    // The answer is queued before the click, because the driver's timer answers the modal file
    // dialog while the click is being handled.
    driver.AnswerFileDialog(big);
    Click(selectBig);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), QString("LM-A1"));
    EXPECT_EQ(table->item(1, 0)->text(), QString("LM-A2"));
    EXPECT_EQ(table->item(2, 0)->text(), QString("LM-B"));
    // After loading, the first model's row is selected.
    EXPECT_EQ(table->currentRow(), 0);
    EXPECT_EQ(bigEdit->text(), big);

    const QString small = dir.path() + "/b.dav";
    driver.AnswerFileDialog(small);
    Click(selectSmall);
    EXPECT_EQ(smallEdit->text(), small);
    // Chooses the LM-B row; its package type is checked below.
    table->selectRow(2);
    Click(split);
    ASSERT_EQ(driver.boxes().size(), 1);
    EXPECT_TRUE(driver.SawText("Splitting packet completed."));
    EXPECT_EQ(driver.boxes()[0].title, QString("Lumo"));
    EXPECT_EQ(driver.boxes()[0].details, QString("Information"));
    // Bytes 24 to 27 of the written package's head must hold the chosen model's type, 0x200.
    const std::vector<unsigned char> head = PlainHead(ReadFile(small.toStdString()));
    ASSERT_GE(head.size(), 384u);
    EXPECT_EQ(U32(&head[24]), 0x200u) << "the package of the chosen model";
    dialog.grab().save(QCoreApplication::applicationDirPath() + "/split_dialog.png");
}

TEST_F(SplitDialog, SplitWithoutARowDoesNothingAndAFailedSplitSaysSo) {
    Click(split);
    // With no rows listed, splitting shows nothing.
    EXPECT_TRUE(driver.boxes().isEmpty()) << "no model listed: nothing happens";
    driver.AnswerFileDialog(big);
    Click(selectBig);
    ASSERT_EQ(table->rowCount(), 3);
    // The folder does not exist, so the write fails.
    smallEdit->setText(dir.path() + "/no/such/folder/x.dav");
    Click(split);
    ASSERT_EQ(driver.boxes().size(), 1);
    EXPECT_TRUE(driver.SawText("Splitting packet failed."));
    smallEdit->clear();
    Click(split);
    EXPECT_EQ(driver.boxes().size(), 2) << "empty fields are left to the codec, which refuses them";
    EXPECT_TRUE(driver.boxes().last().text.contains("Splitting packet failed."));
}

TEST_F(SplitDialog, PackageWithoutModelsIsRefusedAndCancellingEmptiesTheList) {
    driver.AnswerFileDialog(big);
    Click(selectBig);
    ASSERT_EQ(table->rowCount(), 3);
    // An empty answer makes the driver reject the file dialog.
    driver.AnswerFileDialog(QString());  // cancel
    Click(selectBig);
    EXPECT_EQ(table->rowCount(), 0) << "the list is emptied before the dialog opens";

    const QString broken = dir.path() + "/broken.dav";
    PackOptions o;
    // Replaces the first byte of the plain content with 'X' before the package is built.
    o.tweakPlain = [](std::vector<unsigned char>& p) { p[0] = 'X'; };
    WriteFile(broken.toStdString(), BuildPackage(TwoSectionTable(), TwoSectionFiles(), o));
    driver.AnswerFileDialog(broken);
    Click(selectBig);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(driver.SawText("Failed to split the packet."));
}
