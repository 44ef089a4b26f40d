// Live view end to end: the simulated camera's frames go through the camera object's grab and
// display threads and the render library into a real X11 window, read back pixel by pixel; a
// restart with a larger colour format re-sizes the buffers; a stop the camera refuses still
// joins the worker threads and empties the frame queue.
#include "CoreSimBed.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "QFrameBufManager.h"
#include "QPixelFormatTable.h"
#include "SleepEx.h"
#include "gigesim/Protocol.h"

// The X headers last: their macros clash with names above.
// clang-format off
#include "XTestWindow.h"
#include <X11/Xutil.h>
// clang-format on

namespace {

using coretest::WaitFor;
namespace sim = lm::gigesim;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

std::vector<Rgb> WindowRow(XTestWindow& window, int y, int width)
{
    std::vector<Rgb> row;
    XImage* image = XGetImage(window.Connection(), window.Id(), 0, y, width, 1, AllPlanes, ZPixmap);
    if (!image) return row;
    for (int x = 0; x < width; ++x) {
        const unsigned long p = XGetPixel(image, x, 0);
        row.push_back(Rgb{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
    }
    XDestroyImage(image);
    return row;
}

// A grey row whose values are consecutive bytes of the simulator's pattern.
bool IsPatternRow(const std::vector<Rgb>& row)
{
    if (row.empty()) return false;
    std::vector<unsigned char> grey;
    for (const Rgb& p : row) {
        if (p.r != p.g || p.g != p.b) return false;
        grey.push_back(static_cast<unsigned char>(p.r));
    }
    return coretest::PatternPhase(grey.data(), grey.size()) >= 0;
}

// Whether this process has loaded a GL driver (Mesa's drivers are "<name>_dri.so").
bool GlDriverLoaded()
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps)) found = std::strstr(line, "_dri.so") != nullptr;
    std::fclose(maps);
    return found;
}

class Acquisition : public coretest::CoreSimBed
{
protected:
    void SetUp() override
    {
        StartBed(m_count, m_adjust);
        if (IsSkipped() || HasFatalFailure()) return;
        m_window = std::make_unique<XTestWindow>(kWidth, kHeight);
        XMapWindow(m_window->Connection(), m_window->Id());
        XSync(m_window->Connection(), False);
    }
    void TearDown() override
    {
        coretest::CoreSimBed::TearDown();  // the render handles go before their window
        m_window.reset();
    }
    std::unique_ptr<XTestWindow> m_window;
    std::function<void(unsigned, sim::CameraOptions&)> m_adjust;  // the camera's options, set before SetUp
    unsigned m_count = 1;                                          // cameras, set before SetUp
};

// A camera that numbers ImageCompressionMode's entries its own way: Off is 1, JPEG 0.
class AcquisitionRenumberedCompression : public Acquisition
{
protected:
    void SetUp() override
    {
        m_adjust = [](unsigned, sim::CameraOptions& o) {
            o.compressionOffValue = 1;
            o.compressionJpegValue = 0;
        };
        Acquisition::SetUp();
    }
};

// Cameras whose ImageCompressionMode entries have names of their own, one camera a case: an entry
// named neither Off nor JPEG is what its value says, 0 uncompressed.
struct RenamedCompression {
    const char* offName;
    const char* jpegName;
    uint32_t jpegValue;
    bool jpeg;        // the camera is set to its compressed entry
    int startResult;  // of the live view's start
};
const RenamedCompression kRenamedCompression[] = {
    {"None", "JPEG", 1, false, 0},
    {"Disabled", "JPEG", 1, false, 0},
    {"None", "Lossy", 7, true, -28},
};

class AcquisitionRenamedCompression : public Acquisition
{
protected:
    void SetUp() override
    {
        m_count = std::size(kRenamedCompression);
        m_adjust = [](unsigned k, sim::CameraOptions& o) {
            o.compressionOffName = kRenamedCompression[k].offName;
            o.compressionJpegName = kRenamedCompression[k].jpegName;
            o.compressionJpegValue = kRenamedCompression[k].jpegValue;
            o.jpeg = kRenamedCompression[k].jpeg;
        };
        Acquisition::SetUp();
    }
};

// The preview hands its window over when a camera is opened: the display thread loads the GL
// driver on it before any Play, so the first Play does not wait for that, and draws nothing there.
TEST_F(Acquisition, PreparedDisplayLoadsTheDriverBeforePlayAndDrawsNothing)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        Display* display = m_window->Connection();
        XSetWindowBackground(display, m_window->Id(), 0x00FF00);
        XClearWindow(display, m_window->Id());
        XSync(display, False);
        ASSERT_FALSE(GlDriverLoaded()) << "nothing before has drawn in this process";

        camera->PrepareDisplay(m_window->Handle());
        EXPECT_TRUE(WaitFor([&] { return GlDriverLoaded(); })) << "loaded while the camera is only open";
        EXPECT_EQ(camera->GetRecvFrameNum(), 0);
        SleepEx(200);
        for (const Rgb& p : WindowRow(*m_window, 5, kWidth)) {
            ASSERT_EQ(p.r, 0);
            ASSERT_EQ(p.g, 255) << "the window keeps its own background";
            ASSERT_EQ(p.b, 0);
        }

        camera->SetPlayWnd(m_window->Handle());
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_TRUE(WaitFor([&] { return IsPatternRow(WindowRow(*m_window, 5, kWidth)); }))
            << "Play shows frames as ever";
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
}

TEST_F(Acquisition, LiveFramesReachTheWindowAndRatesAreMeasured)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        int sizeCalls = 0;
        camera->SetFrameSizeChangedCallBack([](int w, int h, void* user) {
            if (w == kWidth && h == kHeight) ++*static_cast<int*>(user);
        }, &sizeCalls);
        camera->SetPlayWnd(m_window->Handle());
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_EQ(camera->GetCameraState(), 2);
        EXPECT_EQ(camera->GetFrameSize(), unsigned(kWidth * kHeight));

        EXPECT_TRUE(WaitFor([&] { return IsPatternRow(WindowRow(*m_window, 5, kWidth)); }))
            << "the simulator's frames are drawn into the window";
        EXPECT_TRUE(WaitFor([&] { return camera->GetActualFrameRate() > 20.0f; })) << camera->GetActualFrameRate();
        EXPECT_TRUE(WaitFor([&] { return camera->GetActualDisplayRate() > 5.0f; }));
        EXPECT_GT(camera->GetRecvFrameNum(), 10);
        EXPECT_TRUE(camera->IsHaveFrameData());
        EXPECT_GE(sizeCalls, 1) << "the preview learns the frame size";

        camera->SetDisplayMode(10);
        EXPECT_FALSE(camera->IsDisplay());
        camera->SetDisplayMode(9);
        EXPECT_EQ(camera->GetConfigRate(), 60);

        ASSERT_EQ(camera->StopGettingFrame(), 0);
        EXPECT_EQ(camera->GetCameraState(), 1);
        EXPECT_EQ(camera->StopGettingFrame(), -17) << "not acquiring";
        EXPECT_EQ(camera->m_hGrabThread, pthread_t(0));
        EXPECT_EQ(camera->m_hSaveThread, pthread_t(0));
    });
}

TEST_F(Acquisition, RestartWithALargerBayerFrameResizesTheBuffersAndShowsColour)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        camera->SetPlayWnd(m_window->Handle());
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 3; }));
        ASSERT_EQ(camera->StopGettingFrame(), 0);

        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Width", 2 * kWidth));
        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Height", 2 * kHeight));
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("PixelFormat", int(LM_GVSP_PIX_BAYRG8)));
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_EQ(camera->GetFrameSize(), unsigned(4 * kWidth * kHeight));
        {
            // The grab thread swaps its buffer in under this lock with every frame.
            QMutexLocker lock(&camera->m_mutexGrabBuf);
            EXPECT_GE(camera->m_nGrabBufSize, unsigned(4 * kWidth * kHeight));
        }
        {
            QMutexLocker lock(&camera->m_mutexDisplayBuf);
            EXPECT_GE(camera->m_nDisplayBufSize, unsigned(4 * kWidth * kHeight)) << "a copy of the Bayer frame";
        }
        // The window is smaller than the frame: any coloured pixel shows the demosaic ran.
        EXPECT_TRUE(WaitFor([&] {
            for (const Rgb& p : WindowRow(*m_window, 10, kWidth))
                if (p.r != p.g || p.g != p.b) return true;
            return false;
        })) << "colour reaches the window";
        // The feature page changes the interpolation on the GUI thread while the display thread
        // demosaics each frame with it.
        const long long llShown = camera->m_llDisplayFrameNum;
        camera->SetBayerInterpolation(1);
        EXPECT_TRUE(WaitFor([&] { return camera->m_llDisplayFrameNum > llShown + 2; })) << "frames go on";
        EXPECT_EQ(camera->GetBayerInterpolation(), 1);
        {
            QMutexLocker lock(&camera->m_mutexDisplayBuf);
            EXPECT_GE(camera->m_nConvertBufSize, unsigned(16 * kWidth * kHeight)) << "RGB display of a Bayer frame";
        }

        // The display thread meeting a pixel type other than the one the start sized for grows
        // the buffers it uses instead of overrunning them.
        camera->m_enCurPixelType = LmGvspPixelType(0x01100011);  // BayerRG12: two bytes a pixel
        EXPECT_TRUE(WaitFor([&] {
            QMutexLocker lock(&camera->m_mutexGrabBuf);
            return camera->m_nGrabBufSize >= 2u * 4 * kWidth * kHeight;
        }));
        EXPECT_TRUE(WaitFor([&] {
            QMutexLocker lock(&camera->m_mutexDisplayBuf);
            return camera->m_nDisplayBufSize >= camera->m_nGrabFrameSize &&
                   camera->m_nConvertBufSize >= camera->m_nDisplayFrameSize;
        }));
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
}

// Triggered frames one at a time: the render is set up before the first frame, the grab thread
// waiting for the next frame never holds the grab buffer, and each frame is shown once, as soon
// as it arrives.
TEST_F(Acquisition, EachFrameIsShownOnceWhileTheGrabThreadWaitsForTheNext)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        camera->SetPlayWnd(m_window->Handle());
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("TriggerMode", 1));
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_TRUE(WaitFor([&] { return camera->m_bKarvexReady.load(); })) << "render ready before any frame";
        EXPECT_EQ(camera->GetRecvFrameNum(), 0);

        // The grab thread sits in frame waits of 100 ms: none of them keeps readers out.
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(camera->m_mutexGrabBuf.tryLock(50)) << "sample " << i;
            camera->m_mutexGrabBuf.unlock();
            SleepEx(10);
        }

        for (long n = 1; n <= 2; ++n) {
            ASSERT_TRUE(camera->SetCommandNodePropertyValue("TriggerSoftware"));
            ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() == n; })) << "frame " << n;
            EXPECT_TRUE(WaitFor([&] { return camera->m_llDisplayFrameNum == n; })) << "frame " << n << " shown";
            EXPECT_TRUE(WaitFor([&] { return IsPatternRow(WindowRow(*m_window, 5, kWidth)); }));
            SleepEx(300);
            EXPECT_EQ(camera->m_llDisplayFrameNum, n) << "a frame is shown once, not again while none comes";
            EXPECT_EQ(camera->SaveCurrentFrame(), 0) << "a snapshot while the grab thread waits";
        }
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
}

TEST_F(Acquisition, CompressedFramesAreRefusedAndAnUnlistedTypeTakesThePayloadSize)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("ImageCompressionMode", 1));
        EXPECT_EQ(camera->OnStartGettingFrame(true), -28);
        EXPECT_EQ(camera->GetCameraState(), 1);
        EXPECT_EQ(camera->m_hGrabThread, pthread_t(0));
        EXPECT_EQ(camera->m_hSaveThread, pthread_t(0));

        // BGR8 has no rule of its own: the camera's payload size is the frame size.
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("ImageCompressionMode", 0));
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("PixelFormat", 0x02180015));
        long long payload = 0;
        ASSERT_TRUE(camera->GetIntegerNodePropertyValue("PayloadSize", &payload));
        EXPECT_EQ(payload, 3 * kWidth * kHeight);
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_EQ(camera->GetFrameSize(), unsigned(payload));
        EXPECT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 3; }));
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
}

// Whether frames are compressed is the entry's name, not its number: a camera set to "Off" streams.
TEST_F(AcquisitionRenumberedCompression, OffStreamsAndJpegIsRefusedWhateverTheirValues)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        int value = -1;
        char name[64] = {0};
        ASSERT_TRUE(camera->GetEnumerationNodePropertyValue("ImageCompressionMode", &value, name, sizeof name));
        ASSERT_STREQ(name, "Off");
        ASSERT_EQ(value, 1);
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 3; }));
        ASSERT_EQ(camera->StopGettingFrame(), 0);

        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("ImageCompressionMode", 0));  // JPEG
        EXPECT_EQ(camera->OnStartGettingFrame(true), -28);
        EXPECT_EQ(camera->GetCameraState(), 1);
    });
}

TEST_F(AcquisitionRenamedCompression, AnEntryOfAnotherNameIsWhatItsValueSays)
{
    InHost([&] {
        for (unsigned k = 0; k < std::size(kRenamedCompression); ++k) {
            const RenamedCompression& c = kRenamedCompression[k];
            SCOPED_TRACE(c.jpeg ? c.jpegName : c.offName);
            QCamera* camera = Open("ACQ0000" + std::to_string(k));
            ASSERT_TRUE(camera);
            int value = -1;
            char name[64] = {0};
            ASSERT_TRUE(camera->GetEnumerationNodePropertyValue("ImageCompressionMode", &value, name, sizeof name));
            ASSERT_STREQ(name, c.jpeg ? c.jpegName : c.offName);
            const int started = camera->OnStartGettingFrame(true);
            EXPECT_EQ(started, c.startResult);
            if (started != 0) {
                EXPECT_EQ(camera->GetCameraState(), 1) << "not grabbing";
                continue;
            }
            EXPECT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 3; }));
            EXPECT_EQ(camera->StopGettingFrame(), 0);
        }
    });
}

TEST_F(Acquisition, AStopTheCameraRefusesStillJoinsTheThreadsAndDropsQueuedFrames)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        camera->SetImgSave();  // capture on: frames are queued
        ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 5; }));

        sim::Faults faults;
        faults.failStatus = sim::kStatusAccessDenied;
        faults.failCommand = 0x0082;  // WRITEREG
        m_sims[0]->setFaults(faults);
        EXPECT_NE(camera->StopGettingFrame(), 0) << "the camera refused the stop";
        m_sims[0]->setFaults(sim::Faults{});

        EXPECT_EQ(camera->m_hGrabThread, pthread_t(0)) << "no grab thread left running";
        EXPECT_EQ(camera->m_hSaveThread, pthread_t(0)) << "no save thread left running";
        EXPECT_EQ(camera->GetCameraState(), 1);
        EXPECT_FALSE(camera->IsCapturing());
        EXPECT_EQ(camera->m_pFrameBufManager, nullptr);
        QFrameBufManager* queue = QFrameBufManager::Instance(3, 16);
        ASSERT_TRUE(queue);
        unsigned char frame[16];
        EXPECT_EQ(queue->GetOneFrame(frame, sizeof frame), 0) << "no frame of the stopped run is left";
        QFrameBufManager::ReleaseInstance();

        // The object stays usable: a new start acquires again from an empty queue.
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_EQ(camera->GetCameraState(), 2);
        EXPECT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 3; })) << "frames after the refused stop";

        // Closing now frees buffers and the node map with no worker behind them.
        EXPECT_EQ(camera->CloseCamera(), 0);
        EXPECT_EQ(camera->GetCameraState(), 0);
    });
}

// The message-log lines the camera object sends while it lives, from whatever thread.
class LogLines
{
public:
    LogLines()
    {
        m_connection = QObject::connect(
            QFunction::Instance(), &QFunction::SigShowMessage, QFunction::Instance(),
            [this](int, QString, QString strMsg) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back(strMsg);
            },
            Qt::DirectConnection);
    }
    ~LogLines() { QObject::disconnect(m_connection); }
    std::vector<QString> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    QMetaObject::Connection m_connection;
    std::mutex m_mutex;
    std::vector<QString> m_lines;
};

// A height the camera allows is an odd one on a Bayer frame too: its frames reach the window in
// colour. A frame the display cannot convert (4:2:2 of odd width, which no camera sends) is not
// dropped without a word: the log says so once, however many such frames come.
TEST_F(Acquisition, OddHeightBayerFramesAreShownAndUnconvertibleOnesAreLoggedOnce)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        camera->SetPlayWnd(m_window->Handle());
        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Height", kHeight - 1));
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("PixelFormat", int(LM_GVSP_PIX_BAYRG8)));
        LogLines log;
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_TRUE(WaitFor([&] { return camera->m_llDisplayFrameNum > 3; })) << "frames of 64 x 47 shown";
        EXPECT_TRUE(WaitFor([&] {
            for (const Rgb& p : WindowRow(*m_window, 10, kWidth))
                if (p.r != p.g || p.g != p.b) return true;
            return false;
        })) << "in colour";
        ASSERT_EQ(camera->StopGettingFrame(), 0);
        EXPECT_TRUE(log.Lines().empty());

        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("PixelFormat", int(LM_GVSP_PIX_YUV422_PACKED)));
        m_sims[0]->writeRegister(sim::kDevWidth, kWidth - 1);  // past the camera's own checks
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 10; }));
        ASSERT_EQ(camera->StopGettingFrame(), 0);
        EXPECT_EQ(camera->m_llDisplayFrameNum, 0) << "none of them could be shown";
        const std::vector<QString> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].toStdString(),
                  "The live view cannot show frames of 63 x 47 pixels in pixel format 0x0210001f; they are still "
                  "received.");
    });
}

// A camera declaring a frame beyond one image buffer's bound (33000 x 33000 Mono8, about 1 GB):
// the start refuses it as an allocation failure before any buffer is made from it and names the
// size in the message log; a frame within the bound then starts as ever.
class HugeFrame : public coretest::CoreSimBed
{
protected:
    void SetUp() override
    {
        StartBed(1, [](unsigned, sim::CameraOptions& o) {
            o.sensorWidth = o.width = 33000;
            o.sensorHeight = o.height = 33000;
        });
    }
};

TEST_F(HugeFrame, AStartRefusesAFrameBeyondTheImageBoundAndNamesItsSize)
{
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        QObject scope;  // the connection goes with it
        std::vector<std::pair<int, QString>> log;
        QObject::connect(QFunction::Instance(), &QFunction::SigShowMessage, &scope,
                         [&](int level, QString, QString text) { log.emplace_back(level, text); }, Qt::DirectConnection);
        EXPECT_EQ(camera->OnStartGettingFrame(true), -2) << "the allocation failure's code";
        EXPECT_EQ(camera->GetCameraState(), 1);
        EXPECT_EQ(camera->m_hGrabThread, pthread_t(0));
        {
            QMutexLocker lock(&camera->m_mutexGrabBuf);
            EXPECT_EQ(camera->m_nGrabBufSize, QCamera::kSmallBufferSize) << "no buffer made from the declared size";
        }
        {
            QMutexLocker lock(&camera->m_mutexDisplayBuf);
            EXPECT_EQ(camera->m_nDisplayBufSize, 0u);
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].first, 1);
        const QString text = log[0].second;
        EXPECT_TRUE(text.contains("33000 x 33000") && text.contains("1089000000")) << text.toStdString();

        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Width", kWidth));
        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Height", kHeight));
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_EQ(camera->GetFrameSize(), unsigned(kWidth * kHeight));
        EXPECT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 3; }));
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
}

}  // namespace
