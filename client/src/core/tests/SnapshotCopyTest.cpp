// A snapshot copies the latest frame and the frame information behind it into the save buffer,
// never more than either buffer holds, whatever the recorded frame size says.
#include <gtest/gtest.h>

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

}  // namespace
