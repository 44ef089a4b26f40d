// What the updater window's tests share: the signed two-section package, the window opened with
// its controls found (as UpdaterControls members), an upgrade clicked through to its message, and
// the one-model packages the window leaves beside the program removed afterwards.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "FirmwarePacker.h"
#include "MainWidget.h"
#include "UiDriver.h"

namespace fwtest {

class UpdaterWindowTest : public ::testing::Test, protected UpdaterControls {
protected:
    // After the test key is set: the two-section package in the temporary folder.
    void WritePackage() {
        package = dir.path() + "/multi.dav";
        WriteFile(package.toStdString(), BuildPackage(TwoSectionTable(), TwoSectionFiles()));
    }
    void TearDown() override {
        window.reset();
        for (const QString& f : QDir(QCoreApplication::applicationDirPath()).entryList({"*.dav"}))
            QFile::remove(QCoreApplication::applicationDirPath() + "/" + f);
    }
    // The window after its first refresh pass.
    void Open() {
        window = std::make_unique<MainWidget>();
        window->show();
        ASSERT_TRUE(Find(window.get()));
        ASSERT_TRUE(WaitFor([&] { return refresh->isEnabled(); }));
    }
    // Clicks Upgrade and waits for the run's end (controls back) and its message.
    void UpgradeAndWait(int boxesBefore) {
        QTest::mouseClick(upgrade, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return driver.boxes().size() > boxesBefore && !window->IsUpgrading() && table->isEnabled(); }));
    }

    QTemporaryDir dir;
    QString package;
    UiDriver driver;
    std::unique_ptr<MainWidget> window;
};

}  // namespace fwtest
