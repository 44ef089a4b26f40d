// Test main of the text-fit tests: the process moves into a network namespace of its own before
// any thread exists (the programs look for cameras as soon as their windows are built, and that
// must reach no network), keeps its settings in its own folder, and draws offscreen.
#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "PrivateNetwork.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Without a namespace of its own (not root) the tests skip.
    fwtest::EnterPrivateNetwork();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings Qt keeps per user (the client's dock layout) stay beside the program.
    const QString config = QCoreApplication::applicationDirPath() + "/config";
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    // The shipped translation files, where the programs look for them.
    const QDir built(QStringLiteral(LM_QM_DIR));
    for (const QString& name : built.entryList({QStringLiteral("*.qm")}, QDir::Files)) {
        const QString beside = QCoreApplication::applicationDirPath() + "/" + name;
        QFile::remove(beside);
        QFile::copy(built.filePath(name), beside);
    }
    return RUN_ALL_TESTS();
}
