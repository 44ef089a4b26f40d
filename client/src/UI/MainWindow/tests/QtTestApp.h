// One QApplication for a GoogleTest program, made before the first test and kept to the end.
#ifndef SHELL_TESTS_QTTESTAPP_H
#define SHELL_TESTS_QTTESTAPP_H

#include <gtest/gtest.h>

#include <QApplication>

class QtTestApp : public ::testing::Environment {
public:
    // Widgets-only programs run offscreen; programs that render keep the X server they are given.
    explicit QtTestApp(bool bOffscreen = true) : offscreen_(bOffscreen) {}
    void SetUp() override {
        if (offscreen_) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Whatever the desktop runs, Qt reaches no D-Bus session bus (nor starts one for the
        // test's X server): a session's result must not depend on the desktop's bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        static int argc = 1;
        static char name[] = "shell_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    bool offscreen_ = true;
    QApplication* app_ = nullptr;
};

#endif
