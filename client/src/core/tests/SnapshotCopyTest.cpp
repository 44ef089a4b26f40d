// A snapshot copies the latest frame and the frame information behind it into the save buffer,
// never more than either buffer holds, whatever the recorded frame size says; it encodes no
// image of a geometry beyond one image buffer's bound.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "QCamera.h"

namespace {

class SnapshotCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera = QCamera::NewInstance();
        ASSERT_NE(camera, nullptr);
        camera->AddRef();
    }
    void TearDown() override { camera->ReleaseRef(); }

    // A grab buffer of `capacity` bytes (and its slack) full of numbered bytes, the recorded
    // frame size, and a save buffer for `saveLen` bytes of frame.
    void Give(unsigned capacity, unsigned frameSize, unsigned saveLen)
    {
        delete[] camera->m_pGrabBuf;
        camera->m_pGrabBuf = new unsigned char[capacity + QCamera::kGrabBufferSlack];
        for (unsigned i = 0; i < capacity + QCamera::kGrabBufferSlack; ++i)
            camera->m_pGrabBuf[i] = static_cast<unsigned char>(i * 7 + 1);
        camera->m_nGrabBufSize = capacity;
        camera->m_nGrabFrameSize = frameSize;
        delete[] camera->m_pSaveBuf;
        camera->m_pSaveBuf = new unsigned char[saveLen + QCamera::kFrameInfoSize];
        camera->m_nSaveBufLen = saveLen;
    }

    QCamera* camera = nullptr;
};

TEST_F(SnapshotCopy, ASaveBufferSmallerThanTheFrameGrowsBeforeTheCopy)
{
    Give(1000, 1000, 10);
    ASSERT_EQ(camera->SaveCurrentFrame(), 0);
    ASSERT_GE(camera->m_nSaveBufLen, 1000u);
    EXPECT_EQ(std::memcmp(camera->m_pSaveBuf, camera->m_pGrabBuf, 1000), 0) << "the whole frame";
    EXPECT_EQ(std::memcmp(camera->m_pSaveBuf + 1000, camera->m_pGrabBuf + 1000, QCamera::kFrameInfoSize), 0)
        << "its information right behind it";
}

TEST_F(SnapshotCopy, AFrameSizeBeyondTheGrabBufferCopiesOnlyWhatTheBufferHolds)
{
    // The sizes of a new pixel type recorded before the grab buffer grew.
    Give(1000, 4000, 4000);
    ASSERT_EQ(camera->SaveCurrentFrame(), 0);
    EXPECT_EQ(std::memcmp(camera->m_pSaveBuf, camera->m_pGrabBuf, 1000), 0);
    const unsigned char zeros[16] = {};
    EXPECT_EQ(std::memcmp(camera->m_pSaveBuf + 1000, zeros, sizeof zeros), 0) << "nothing read past the frame";
    // The grab thread put the information behind what the buffer holds; it goes where the save
    // side reads it.
    EXPECT_EQ(std::memcmp(camera->m_pSaveBuf + 4000, camera->m_pGrabBuf + 1000, QCamera::kFrameInfoSize), 0);
}

TEST_F(SnapshotCopy, WithoutEitherBufferNothingIsCopied)
{
    Give(1000, 1000, 1000);
    delete[] camera->m_pSaveBuf;
    camera->m_pSaveBuf = nullptr;
    EXPECT_EQ(camera->SaveCurrentFrame(), -4);
    Give(1000, 1000, 1000);
    delete[] camera->m_pGrabBuf;
    camera->m_pGrabBuf = nullptr;
    EXPECT_EQ(camera->SaveCurrentFrame(), -4);
}

// A frame's information declares 19000 x 19000: encoding it would need a buffer of 1083 MB of
// RGB, beyond the 1 GiB bound. The snapshot fails as an allocation failure, before any is made.
TEST_F(SnapshotCopy, AnImageOfAGeometryBeyondTheBoundIsNotEncoded)
{
    Give(1000, 1000, 1000);
    camera->m_hImageProcess = LM_MP_CreateHandle();
    ASSERT_NE(camera->m_hImageProcess.load(), nullptr);
    camera->m_enCurPixelType = LM_GVSP_PIX_MONO8;
    camera->m_nWidth = 19000;
    camera->m_nHeight = 19000;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray path = QFile::encodeName(dir.filePath("huge.bmp"));
    EXPECT_EQ(camera->SnapPicture(path.data(), 0), -2);
    EXPECT_EQ(camera->m_nEncodeBufSize, 0u) << "no encode buffer made";
    EXPECT_FALSE(QFile::exists(dir.filePath("huge.bmp")));
    LM_MP_DestroyHandle(camera->m_hImageProcess);
    camera->m_hImageProcess = nullptr;
}

}  // namespace
