// Raw recording's file without a camera: refused arguments, a file that cannot be made, and a
// recording stopped before any frame, which leaves no file behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "QCamera.h"

namespace {

// StartRecordRawData(file, folder) refuses a null file or folder with -4 and a file it cannot make
// with -25, without starting. A good start makes the file at once. Stopping before any frame
// returns 0, reports no successful recording and removes the file.
TEST(RecordFile, StartRefusalsAndAnEmptyRecordingLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QCamera* camera = QCamera::NewInstance();
    ASSERT_NE(camera, nullptr);
    // The reference taken here is released on every exit, the skip included.
    camera->AddRef();
    QByteArray folder = QFile::encodeName(dir.path());
    unsigned long long freeMiB = 0;
    // The test skips when the reported free space is at most 1000, before any recording starts.
    camera->GetDiskLastSpace(folder.data(), &freeMiB);
    if (freeMiB <= 1000) {
        camera->ReleaseRef();
        GTEST_SKIP() << "too little free space to record here";
    }
    const QString path = dir.path() + "/record.raw";
    QByteArray file = QFile::encodeName(path);
    QByteArray unmakeable = QFile::encodeName(dir.path() + "/no/such/folder/record.raw");

    EXPECT_EQ(camera->StartRecordRawData(nullptr, folder.data()), -4);
    EXPECT_EQ(camera->StartRecordRawData(file.data(), nullptr), -4);
    EXPECT_EQ(camera->StartRecordRawData(unmakeable.data(), folder.data()), -25);
    EXPECT_FALSE(camera->IsRecord());

    ASSERT_EQ(camera->StartRecordRawData(file.data(), folder.data()), 0);
    EXPECT_TRUE(camera->IsRecord());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(camera->StopRecord(), 0) << "nothing failed: nothing was written";
    EXPECT_FALSE(camera->IsRecord());
    EXPECT_FALSE(camera->IsRecordedSuccess());
    EXPECT_FALSE(QFile::exists(path)) << "a recording without frames leaves no file";
    camera->ReleaseRef();
}

}  // namespace
