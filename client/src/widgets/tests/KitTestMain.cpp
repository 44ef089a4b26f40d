// Runs the kit's tests inside one QApplication on Qt's offscreen platform; the screenshot test
// (LM_KIT_ON_X11) uses the X server of the DISPLAY its Xvfb wrapper sets.
#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
#ifdef LM_KIT_ON_X11
    const bool bOffscreen = qEnvironmentVariableIsEmpty("DISPLAY"); // listing the tests needs no server
#else
    const bool bOffscreen = true;
#endif
    if (bOffscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The images come with the kit itself, without Q_INIT_RESOURCE.
    if (!QFile::exists(QStringLiteral(":/Lumo/Resources/dialog/title_close.png")))
        return 3;
    return RUN_ALL_TESTS();
}
