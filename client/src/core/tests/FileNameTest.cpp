// A camera's display name becomes one folder name inside the output folder, never a way out.
#include <gtest/gtest.h>

#include "QFileNameSanitizer.h"

namespace {

TEST(CameraFolderName, HostileNamesStayInsideTheOutputFolder)
{
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"Line Cam 2", "Line Cam 2"},
        {"../../etc", "_.._etc"},
        {"..", "Camera"},
        {".", "Camera"},
        {"/abs/path", "_abs_path"},
        {"a\\b", "a_b"},
        {"tab\there\nnl", "tab_here_nl"},
        {"   ", "Camera"},
        {"", "Camera"},
        {".hidden", "hidden"},
        {"cam:1*?\"<>|", "cam_1______"},
    };
    for (const auto& c : cases) {
        const QString folder = QFileNameSanitizer::PathComponent(QString::fromUtf8(c.name));
        EXPECT_EQ(folder.toStdString(), c.folder) << c.name;
        EXPECT_FALSE(folder.contains('/'));
        EXPECT_NE(folder, "..");
    }
    // A 300-character name is cut to 127 characters.
    EXPECT_EQ(QFileNameSanitizer::PathComponent(QString(300, 'x')).size(), 127);
    // Non-ASCII letters and inner spaces are kept as they are.
    EXPECT_EQ(QFileNameSanitizer::PathComponent(QStringLiteral("相机 1")), QStringLiteral("相机 1"));
}

}  // namespace
