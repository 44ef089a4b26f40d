// One image of continuous capture: time-stamped names of frames saved within one millisecond do
// not replace each other, and a failed save is a failure even with no window listening.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "QCamera.h"
#include "QLocalCfg.h"
#include "SettingsFileLock.h"

namespace {

TEST(CaptureNames, ImagesOfOneMillisecondAreAllKeptAndAFailedSaveFails)
{
    SettingsFileLock settingsFiles;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QLocalCfg* cfg = QLocalCfg::Instance();
    ASSERT_NE(cfg, nullptr);
    cfg->SetDataOutputFolder(dir.path());
    cfg->SetImgSaveFileNameIndexType(0);
    cfg->SetImgSavePreFileName(QStringLiteral("Image_"));
    cfg->SetImgSaveFormat(2);

    QCamera* camera = QCamera::NewInstance();
    ASSERT_NE(camera, nullptr);
    camera->AddRef();
    unsigned long long freeMiB = 0;
    QByteArray folder = QFile::encodeName(dir.path());
    camera->GetDiskLastSpace(folder.data(), &freeMiB);
    if (freeMiB <= 1000) {
        camera->ReleaseRef();
        GTEST_SKIP() << "too little free space to save here";
    }
    char name[] = "Fast Cam";
    camera->SetCameraName(name);
    // One small Mono8 frame in the save buffer, as the save thread leaves it.
    const unsigned frame = 100;
    camera->m_nGrabFrameSize = frame;
    delete[] camera->m_pSaveBuf;
    camera->m_pSaveBuf = new unsigned char[frame + QCamera::kFrameInfoSize]();
    camera->m_nSaveBufLen = frame;
    camera->m_enCurPixelType = LmGvspPixelType(0x01080001);

    const int images = 30;  // raw files this small are written many to a millisecond
    for (int i = 0; i < images; ++i) ASSERT_EQ(camera->SaveOneImage(), 0) << i;

    // A save that fails says so, with or without a window to tell.
    QFile plain(dir.path() + "/plain-file");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    cfg->SetDataOutputFolder(plain.fileName());
    ASSERT_EQ(camera->m_pCentralWindow, nullptr);
    EXPECT_EQ(camera->SaveOneImage(), -27) << "no camera folder inside a file";
    camera->ReleaseRef();

    const QStringList files = QDir(dir.path() + "/Fast Cam").entryList(QDir::Files);
    EXPECT_EQ(files.size(), images) << files.join(' ').toStdString();
    for (const QString& file : files) {
        EXPECT_TRUE(file.startsWith("Image_") && file.endsWith(".raw")) << file.toStdString();
        EXPECT_EQ(QFileInfo(dir.path() + "/Fast Cam/" + file).size(), qint64(frame));
    }
}

}  // namespace
