// Saving end to end against the simulated camera: capture by count and by time writes exactly
// the expected files, read back by decoders that are not ours; raw files and raw recordings
// hold the frames byte for byte; a recording loses no frame without saying so; a hostile
// display name cannot lead files out of the output folder; failed writes are failures.
#include "CoreSimBed.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "QPixelFormatTable.h"
#include "gigesim/Description.h"

namespace {

using coretest::WaitFor;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrame = kWidth * kHeight;
// Frames larger than the file's write buffer and a pipe's, so that every frame's write reaches
// the file at once (and waits on a slow one).
constexpr int kLargeWidth = 640;
constexpr int kLargeHeight = 480;
constexpr int kLargeFrame = kLargeWidth * kLargeHeight;

bool HaveTool(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// The file decoded to 8-bit grey by an independent decoder, or empty. A decoder that has not
// finished in 30 s is ended and started again (twice at most): under the thread sanitizer on a
// loaded machine one was seen never to finish a decode of a few kilobytes.
QByteArray DecodeGrey(const QString& path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess convert;
        convert.start(QStringLiteral("convert"), {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("gray:-")});
        if (!convert.waitForFinished(30000)) {
            convert.kill();
            convert.waitForFinished(5000);
            continue;
        }
        if (convert.exitCode() != 0) return QByteArray();
        return convert.readAllStandardOutput();
    }
    return QByteArray();
}

// Width and height of a JPEG as djpeg reads it (its PNM header), or "" on failure.
QString JpegSize(const QString& path)
{
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path});
    if (!djpeg.waitForFinished(60000) || djpeg.exitCode() != 0) return QString();
    const QList<QByteArray> fields = djpeg.readAllStandardOutput().left(40).simplified().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[1] + "x" + fields[2]) : QString();
}

// The quality ImageMagick reads from a JPEG's quantisation tables, or "" on failure.
QString JpegQuality(const QString& path)
{
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q"), path});
    if (!identify.waitForFinished(60000) || identify.exitCode() != 0) return QString();
    return QString::fromLatin1(identify.readAllStandardOutput()).trimmed();
}

QStringList FilesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

class Saving : public coretest::CoreSimBed
{
protected:
    void SetUp() override
    {
        StartBed(1);
        if (IsSkipped() || HasFatalFailure()) return;
        QLocalCfg* cfg = QLocalCfg::Instance();
        cfg->SetImgSaveFileNameIndexType(1);
        cfg->SetImgSavePreFileName(QStringLiteral("Image_"));
        cfg->SetCheckImgSaveFixedFrames(false);
        cfg->SetCheckImgSaveFixedTimes(false);
        cfg->SetImgSaveBufferSize(3);
        cfg->SetImgQuality(40);
    }
    // Opens the camera with large frames, triggered one by one when asked, and starts acquiring.
    QCamera* StartLarge(bool triggered)
    {
        QCamera* camera = Open("ACQ00000", "Sim Cam");
        if (!camera) return nullptr;
        const bool set = camera->SetIntegerNodePropertyValue("Width", kLargeWidth) &&
                         camera->SetIntegerNodePropertyValue("Height", kLargeHeight) &&
                         (!triggered || camera->SetEnumerationNodePropertyValue("TriggerMode", 1));
        EXPECT_TRUE(set) << "large frames" << (triggered ? ", triggered" : "");
        const int started = set ? camera->OnStartGettingFrame(true) : -1;
        EXPECT_EQ(started, 0);
        return started == 0 ? camera : nullptr;
    }
    // Opens the camera under the given display name and starts acquiring.
    QCamera* Start(const char* name = "Sim Cam", bool display = true)
    {
        QCamera* camera = Open("ACQ00000", name);
        if (!camera) return nullptr;
        if (!display) camera->SetDisplayMode(10);
        EXPECT_EQ(camera->OnStartGettingFrame(true), 0);
        EXPECT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 2; }));
        return camera;
    }
};

TEST_F(Saving, CaptureByCountWritesEveryThirdFrameAsBmpInASanitisedCameraFolder)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetImgSaveFormat(0);
    cfg->SetImgSaveMode(0);
    cfg->SetImgSaveSpanFrames(3);
    cfg->SetCheckImgSaveFixedFrames(true);
    cfg->SetImgSaveFixedFramesNum(2);
    InHost([&] {
        QCamera* camera = Start("../../escape");
        ASSERT_TRUE(camera);
        camera->SetImgSave();
        ASSERT_TRUE(WaitFor([&] { return !camera->IsCapturing(); })) << "the run ends after two images";
        EXPECT_TRUE(camera->GetIsSaveImaged());
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    EXPECT_EQ(FilesUnder(m_output.path()), (QStringList{"_.._escape/Image_1.bmp", "_.._escape/Image_2.bmp"}));
    EXPECT_FALSE(QFile::exists(m_output.path() + "/../escape")) << "nothing outside the output folder";
    for (const QString& name : {QStringLiteral("Image_1.bmp"), QStringLiteral("Image_2.bmp")}) {
        const QByteArray grey = DecodeGrey(m_output.path() + "/_.._escape/" + name);
        ASSERT_EQ(grey.size(), kFrame) << name.toStdString();
        EXPECT_GE(coretest::PatternPhase(reinterpret_cast<const unsigned char*>(grey.constData()), kFrame), 0)
            << name.toStdString() << " holds a frame of the camera";
    }
    EXPECT_EQ(m_notice.Count("saved:Images captured."), 1);
    EXPECT_EQ(m_notice.Count("capture:off"), 1);
}

TEST_F(Saving, CaptureByTimeSavesTheFirstFrameAndOneTwoSpansLaterAsJpeg)
{
    if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is missing";
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetImgSaveFormat(1);
    cfg->SetImgSaveMode(1);
    cfg->SetImgSaveSpanTime(1);
    cfg->SetImgSaveSpanTimeUnit(1);
    cfg->SetCheckImgSaveFixedTimes(true);
    cfg->SetImgSaveFixedTimeNum(2);
    cfg->SetImgSaveFixedTimeUnit(1);
    InHost([&] {
        QCamera* camera = Start("Sim Cam", false);  // images are encoded with the display off too
        ASSERT_TRUE(camera);
        camera->SetImgSave();
        ASSERT_TRUE(WaitFor([&] { return !camera->IsCapturing(); })) << "the run ends after 2.5 s";
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    ASSERT_EQ(FilesUnder(m_output.path()), (QStringList{"Sim Cam/Image_1.jpg", "Sim Cam/Image_2.jpg"}));
    EXPECT_EQ(JpegSize(m_output.path() + "/Sim Cam/Image_1.jpg"), "64x48");
    EXPECT_EQ(JpegSize(m_output.path() + "/Sim Cam/Image_2.jpg"), "64x48");
}

TEST_F(Saving, RawCaptureAndSnapshotsAreTheFrameBytes)
{
    if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is missing";
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetImgSaveFormat(2);
    cfg->SetImgSaveMode(0);
    cfg->SetImgSaveSpanFrames(1);
    cfg->SetCheckImgSaveFixedFrames(true);
    cfg->SetImgSaveFixedFramesNum(1);
    const QString snapRaw = m_output.path() + "/snap.raw";
    const QString snapJpeg = m_output.path() + "/snap.jpg";
    InHost([&] {
        QCamera* camera = Start();
        ASSERT_TRUE(camera);
        camera->SetImgSave();
        ASSERT_TRUE(WaitFor([&] { return !camera->IsCapturing(); }));
        // Snapshots of the latest frame, as the central window takes them.
        ASSERT_EQ(camera->SaveCurrentFrame(), 0);
        EXPECT_EQ(camera->SnapRawData(QFile::encodeName(snapRaw).data()), 0);
        ASSERT_EQ(camera->SaveCurrentFrame(), 0);
        EXPECT_EQ(camera->SnapPicture(QFile::encodeName(snapJpeg).data(), 1), 0);
        EXPECT_EQ(camera->SnapPicture(nullptr, 1), -24);
        // The quality setting's whole range maps onto 50 to 99.
        for (int quality : {100, 0}) {
            cfg->SetImgQuality(quality);
            const QString path = QStringLiteral("%1/q%2.jpg").arg(m_output.path()).arg(quality);
            EXPECT_EQ(camera->SnapPicture(QFile::encodeName(path).data(), 1), 0);
        }
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    const QByteArray raw = coretest::ReadAll(m_output.path() + "/Sim Cam/Image_1.raw");
    ASSERT_EQ(raw.size(), kFrame);
    EXPECT_GE(coretest::PatternPhase(reinterpret_cast<const unsigned char*>(raw.constData()), kFrame), 0);
    const QByteArray snap = coretest::ReadAll(snapRaw);
    ASSERT_EQ(snap.size(), kFrame);
    EXPECT_GE(coretest::PatternPhase(reinterpret_cast<const unsigned char*>(snap.constData()), kFrame), 0);
    EXPECT_EQ(JpegSize(snapJpeg), "64x48");
    if (HaveTool("identify")) {
        EXPECT_EQ(JpegQuality(snapJpeg), "69") << "the default setting 40";
        EXPECT_EQ(JpegQuality(m_output.path() + "/q100.jpg"), "99");
        EXPECT_EQ(JpegQuality(m_output.path() + "/q0.jpg"), "50");
    }
}

TEST_F(Saving, SnapshotsDuringACaptureEachHoldOneWholeFrame)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetImgSaveFormat(0);  // BMP of Mono8 is lossless: every byte can be checked
    cfg->SetImgSaveMode(0);
    cfg->SetImgSaveSpanFrames(1);
    cfg->SetCheckImgSaveFixedFrames(true);
    cfg->SetImgSaveFixedFramesNum(15);
    const QString snapshots = m_output.path() + "/snapshots";
    ASSERT_TRUE(QDir().mkpath(snapshots));
    // Frames large enough that the two encoders overlap often.
    const int width = 640, height = 480;
    int taken = 0;
    InHost([&] {
        QCamera* camera = Open("ACQ00000", "Sim Cam");
        ASSERT_TRUE(camera);
        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Width", width));
        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Height", height));
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() > 2; }));
        camera->SetImgSave();
        // The GUI thread's snapshots encode while the save thread encodes the capture's frames.
        while (camera->IsCapturing() && taken < 25) {
            if (camera->SaveCurrentFrame() != 0) continue;
            const QByteArray path = QFile::encodeName(QStringLiteral("%1/snap%2.bmp").arg(snapshots).arg(taken));
            ASSERT_EQ(camera->SnapPicture(const_cast<char*>(path.constData()), 0), 0);
            ++taken;
        }
        ASSERT_TRUE(WaitFor([&] { return !camera->IsCapturing(); }));
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    EXPECT_GT(taken, 3);
    const QStringList files = FilesUnder(m_output.path());
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^Sim Cam/Image_\\d+\\.bmp$"))).size(), 15);
    for (const QString& name : files) {
        const QByteArray grey = DecodeGrey(m_output.path() + "/" + name);
        ASSERT_EQ(grey.size(), width * height) << name.toStdString();
        EXPECT_GE(coretest::PatternPhase(reinterpret_cast<const unsigned char*>(grey.constData()), width * height), 0)
            << name.toStdString() << " is one frame, not pieces of two";
    }
}

// Triggers the camera (in trigger mode) until it has received frames up to the running number
// `last`, each received before the next is asked for.
void TriggerUpTo(QCamera* camera, int last)
{
    for (int i = int(camera->GetRecvFrameNum()) + 1; i <= last; ++i) {
        ASSERT_TRUE(camera->SetCommandNodePropertyValue("TriggerSoftware"));
        ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() == i; })) << "frame " << i;
    }
}

// The first `count` frames of `raw` are consecutive frames of the camera: each block's pattern
// starts 7919 bytes (mod the period) after the one before.
void ExpectConsecutiveFrames(const QByteArray& raw, int count, int frame)
{
    long previous = -1;
    for (int i = 0; i < count; ++i) {
        const long phase = coretest::PatternPhase(reinterpret_cast<const unsigned char*>(raw.constData()) + i * frame, size_t(frame));
        ASSERT_GE(phase, 0) << "frame " << i;
        if (previous >= 0) {
            EXPECT_EQ((previous + 7919) % long(lm::gigesim::kTestPatternPeriod), phase) << "frame " << i;
        }
        previous = phase;
    }
}

TEST_F(Saving, RawRecordingHoldsExactlyTheFramesSent)
{
    const QString file = m_output.path() + "/record.raw";
    const int kFrames = 12;
    QLocalCfg::Instance()->SetImgSaveBufferSize(kFrames);  // room for every frame however late the save thread runs
    uint64_t sentBefore = 0;
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("TriggerMode", 1));
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        QByteArray folder = QFile::encodeName(m_output.path());
        QByteArray name = QFile::encodeName(file);
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        EXPECT_TRUE(camera->IsRecord());
        sentBefore = m_sims[0]->stats().framesSent;
        ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, kFrames));
        EXPECT_TRUE(WaitFor([&] { return camera->IsRecordedSuccess(); }));
        // Stopped as soon as the last frame arrived: what is still queued goes to the file.
        EXPECT_EQ(camera->StopRecord(), 0);
        long long written = 0, dropped = 0;
        camera->GetRecordStats(written, dropped);
        EXPECT_EQ(written, kFrames);
        EXPECT_EQ(dropped, 0);
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    EXPECT_EQ(m_sims[0]->stats().framesSent - sentBefore, uint64_t(kFrames));
    const QByteArray raw = coretest::ReadAll(file);
    ASSERT_EQ(raw.size(), kFrames * kFrame) << "every frame, nothing else";
    ExpectConsecutiveFrames(raw, kFrames, kFrame);
}

// The save queue serves a capture and a recording at once: a recording holds the frames received
// between its start and its stop, not those a capture left queued before it began, and not fewer
// when a capture goes on after it.
TEST_F(Saving, ARecordingBesideACaptureHoldsTheFramesOfItsOwnTime)
{
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetImgSaveBufferSize(12);
    cfg->SetImgSaveFormat(2);
    cfg->SetImgSaveMode(0);
    cfg->SetImgSaveSpanFrames(1);
    cfg->SetCheckImgSaveFixedFrames(true);
    cfg->SetImgSaveFixedFramesNum(1);
    const QString afterCapture = m_output.path() + "/after-capture.raw";
    const QString duringCapture = m_output.path() + "/during-capture.raw";
    long long written[2] = {0, 0}, dropped[2] = {0, 0};
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("TriggerMode", 1));
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        QByteArray folder = QFile::encodeName(m_output.path());

        // A capture of one image ends with frames 2 and 3 still queued.
        camera->SetImgSave();
        {
            QMutexLocker stall(&camera->m_mutexSaveBuf);
            ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, 3));
        }
        ASSERT_TRUE(WaitFor([&] { return !camera->IsCapturing(); }));
        QByteArray name = QFile::encodeName(afterCapture);
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, 7));
        EXPECT_EQ(camera->StopRecord(), 0);
        camera->GetRecordStats(written[0], dropped[0]);

        // A capture goes on while a recording stops with frames 8 to 11 still queued.
        cfg->SetCheckImgSaveFixedFrames(false);
        cfg->SetImgSaveSpanFrames(1000);
        camera->SetImgSave();
        name = QFile::encodeName(duringCapture);
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        {
            QMutexLocker stall(&camera->m_mutexSaveBuf);
            ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, 11));
        }
        EXPECT_EQ(camera->StopRecord(), 0);
        camera->GetRecordStats(written[1], dropped[1]);
        EXPECT_TRUE(camera->IsCapturing());
        camera->SetImgSave();
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    const QStringList files{afterCapture, duringCapture};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(files[run].toStdString());
        EXPECT_EQ(written[run], 4);
        EXPECT_EQ(dropped[run], 0);
        const QByteArray raw = coretest::ReadAll(files[run]);
        EXPECT_EQ(raw.size(), 4 * kFrame) << "frames 4 to 7, respectively 8 to 11, nothing else";
        if (raw.size() == 4 * kFrame) ExpectConsecutiveFrames(raw, 4, kFrame);
    }
}

TEST_F(Saving, ARecordingReportsEveryFrameTheFullQueueLost)
{
    const QString file = m_output.path() + "/lossy.raw";
    long long written = 0, dropped = 0, received = 0, started = 0, atStop = 0;
    std::atomic<long long> reported{0};
    InHost([&] {
        QCamera* camera = Open("ACQ00000");
        ASSERT_TRUE(camera);
        QObject::connect(QFunction::Instance(), &QFunction::SigShowMessage, [&](int, QString, QString text) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("lost (\\d+) frame")).match(text);
            if (m.hasMatch()) reported += m.captured(1).toLongLong();
        });
        ASSERT_EQ(camera->OnStartGettingFrame(true), 0);
        QByteArray folder = QFile::encodeName(m_output.path());
        QByteArray name = QFile::encodeName(file);
        // The recording begins after the first reading and not after the second.
        const long before = camera->GetRecvFrameNum();
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        started = camera->GetRecvFrameNum();
        ASSERT_TRUE(WaitFor([&] { camera->GetRecordStats(written, dropped); return written >= 3; }));
        {
            // A save thread held up (a slow disk) while frames keep coming.
            QMutexLocker stall(&camera->m_mutexSaveBuf);
            const long at = camera->GetRecvFrameNum();
            ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() >= at + 10; }));
        }
        const long resumed = camera->GetRecvFrameNum();
        ASSERT_TRUE(WaitFor([&] { camera->GetRecordStats(written, dropped); return written >= 3 + 6 && camera->GetRecvFrameNum() > resumed + 5; }));
        atStop = camera->GetRecvFrameNum();
        EXPECT_EQ(camera->StopRecord(), 0);
        camera->GetRecordStats(written, dropped);
        received = camera->GetRecvFrameNum() - before;
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    EXPECT_GT(dropped, 0) << "the queue of 3 overflowed";
    EXPECT_EQ(reported.load(), dropped) << "each lost frame is reported";
    EXPECT_LE(written + dropped, received) << "no frame counted twice";
    EXPECT_GE(written + dropped, atStop - started) << "every frame received before the stop written or reported";
    const QByteArray raw = coretest::ReadAll(file);
    ASSERT_EQ(raw.size(), written * kFrame);
    for (long long i = 0; i < written; ++i)
        ASSERT_GE(coretest::PatternPhase(reinterpret_cast<const unsigned char*>(raw.constData()) + i * kFrame, kFrame), 0);
}

// A named pipe standing in for a slow disk: its reader takes at most 64 KiB every 50 ms, and no
// more than it is allowed in all, until it is let go; it keeps what it read.
class SlowPipe
{
public:
    explicit SlowPipe(const QString& path) : m_path(path)
    {
        if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0) return;
        // Opened for reading and writing so that neither side's open waits for the other.
        m_fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0) return;
        m_reader = std::thread([this] {
            std::vector<char> chunk(65536);
            for (;;) {
                pollfd p{m_fd, POLLIN, 0};
                const long long room = std::min<long long>(m_allowed - m_bytes, (long long)chunk.size());
                if (room <= 0 || poll(&p, 1, 100) <= 0) {
                    if (m_done) return;
                    if (room <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                const ssize_t n = read(m_fd, chunk.data(), size_t(room));
                if (n > 0) {
                    m_data.append(chunk.data(), int(n));
                    m_bytes += n;
                }
                if (m_slow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~SlowPipe() { Finish(0); }
    bool ok() const { return m_fd >= 0; }
    void LetGo()
    {
        m_allowed = std::numeric_limits<long long>::max();
        m_slow = false;
    }
    // The reader takes no more than `bytes` in all, as fast as it can.
    void Allow(long long bytes)
    {
        m_allowed = bytes;
        m_slow = false;
    }
    // Bytes written into the pipe so far: read, or waiting in it.
    long long Pushed() const
    {
        int waiting = 0;
        return m_bytes + (ioctl(m_fd, FIONREAD, &waiting) == 0 ? waiting : 0);
    }
    // Lets the reader run at full speed, waits for `bytes` in all and ends it; what it read.
    const QByteArray& Finish(long long bytes)
    {
        LetGo();
        if (m_reader.joinable()) {
            WaitFor([&] { return m_bytes.load() >= bytes; }, 20);
            m_done = true;
            m_reader.join();
        }
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
        return m_data;
    }

private:
    QString m_path;
    int m_fd = -1;
    std::atomic<bool> m_slow{true}, m_done{false};
    std::atomic<long long> m_bytes{0};
    std::atomic<long long> m_allowed{std::numeric_limits<long long>::max()};
    QByteArray m_data;
    std::thread m_reader;
};


// Each of the first `count` frames of `data` is a frame of the camera.
void ExpectPatternFrames(const QByteArray& data, long long count, int frame)
{
    for (long long i = 0; i < count; ++i)
        ASSERT_GE(coretest::PatternPhase(reinterpret_cast<const unsigned char*>(data.constData()) + i * frame, size_t(frame)), 0)
            << "frame " << i;
}

// The disk is slower than the camera: stopping the recording still ends while frames keep coming.
TEST_F(Saving, StoppingARecordingSlowerThanTheStreamEnds)
{
    const QString path = m_output.path() + "/slow.raw";
    SlowPipe pipe(path);
    ASSERT_TRUE(pipe.ok());
    long long written = 0, dropped = 0;
    int stopped = 1;
    InHost([&] {
        QCamera* camera = StartLarge(false);
        ASSERT_TRUE(camera);
        QByteArray name = QFile::encodeName(path), folder = QFile::encodeName(m_output.path());
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        const long at = camera->GetRecvFrameNum();
        ASSERT_TRUE(WaitFor([&] {
            camera->GetRecordStats(written, dropped);
            return written > 2 && dropped > 0 && camera->GetRecvFrameNum() > at + 20;
        })) << "the save queue overflows";
        std::atomic<bool> returned{false};
        std::thread stopper([&] {
            stopped = camera->StopRecord();
            returned = true;
        });
        EXPECT_TRUE(WaitFor([&] { return returned.load(); }, 15)) << "the stop keeps writing new frames";
        pipe.LetGo();  // lets a stuck stop finish, so the test ends either way
        stopper.join();
        camera->GetRecordStats(written, dropped);
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    const QByteArray& received = pipe.Finish(written * kLargeFrame);
    EXPECT_EQ(stopped, 0);
    ASSERT_EQ(received.size(), written * kLargeFrame) << "what the recording counted went into the file";
    ExpectPatternFrames(received, written, kLargeFrame);
}

// The thread sleeps in the kernel (on a lock, say).
bool Asleep(long tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) == "S";
}

// A stop writes the frames still queued to a slow disk while the camera goes on: frames received
// before the stop that later ones push off the queue meanwhile are reported lost.
TEST_F(Saving, FramesPushedOffTheQueueWhileTheStopWritesAreReported)
{
    const QString path = m_output.path() + "/pushed.raw";
    SlowPipe pipe(path);
    ASSERT_TRUE(pipe.ok());
    pipe.Allow(0);  // the disk takes nothing until told
    long long written = 0, dropped = 0;
    int stopped = 1;
    InHost([&] {
        QCamera* camera = StartLarge(true);
        ASSERT_TRUE(camera);
        QByteArray name = QFile::encodeName(path), folder = QFile::encodeName(m_output.path());
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        // One frame is being written, the queue of 3 holds the others.
        ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, 4));
        {
            std::atomic<long> tid{0};
            std::thread stopper([&] {
                tid = long(syscall(SYS_gettid));
                stopped = camera->StopRecord();
            });
            // However this block ends, the disk is let go and the stop joined.
            struct Join {
                std::thread& thread;
                SlowPipe& pipe;
                ~Join()
                {
                    pipe.LetGo();
                    thread.join();
                }
            } join{stopper, pipe};
            ASSERT_TRUE(WaitFor([&] { return tid && Asleep(tid); })) << "the stop waits for its turn";
            // The frame being written reaches the disk; then the stop writes the next one.
            pipe.Allow(kLargeFrame);
            ASSERT_TRUE(WaitFor([&] { return pipe.Pushed() > kLargeFrame; }));
            // Frames after the stop push the ones it has still to write off the queue: 5 to 7,
            // queued by the time the grab thread has counted 8.
            ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, 8));
        }
        camera->GetRecordStats(written, dropped);
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    EXPECT_EQ(stopped, 0);
    EXPECT_GE(written + dropped, 4) << "every frame received before the stop written or reported";
    EXPECT_LE(written + dropped, 8) << "no frame counted twice";
    const QByteArray& received = pipe.Finish(written * kLargeFrame);
    ASSERT_EQ(received.size(), written * kLargeFrame) << "what the recording counted went into the file";
    ExpectPatternFrames(received, written, kLargeFrame);
}

// Live view stopped before the recording, while the save thread is behind: the frames still
// queued go into the recording, so every frame sent is either in the file or reported lost.
TEST_F(Saving, StoppingLiveViewBeforeTheRecordingKeepsItsQueuedFrames)
{
    const QString path = m_output.path() + "/behind.raw";
    SlowPipe pipe(path);
    ASSERT_TRUE(pipe.ok());
    const int kFrames = 12;
    long long written = 0, dropped = 0;
    InHost([&] {
        QCamera* camera = StartLarge(true);
        ASSERT_TRUE(camera);
        QByteArray name = QFile::encodeName(path), folder = QFile::encodeName(m_output.path());
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, kFrames));
        // The central window stops a recording first, but a lost camera or a close stops the
        // live view under it.
        ASSERT_EQ(camera->StopGettingFrame(), 0);
        camera->GetRecordStats(written, dropped);
        pipe.LetGo();
        EXPECT_EQ(camera->StopRecord(), 0);
    });
    EXPECT_GT(dropped, 0) << "the queue of 3 overflowed";
    EXPECT_EQ(written + dropped, kFrames) << "every frame written or reported";
    const QByteArray& received = pipe.Finish(written * kLargeFrame);
    ASSERT_EQ(received.size(), written * kLargeFrame);
    ExpectPatternFrames(received, written, kLargeFrame);
}

TEST_F(Saving, FailedWritesAreFailures)
{
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetImgSaveFormat(2);
    cfg->SetImgSaveMode(0);
    cfg->SetImgSaveSpanFrames(1);
    InHost([&] {
        QCamera* camera = Start();
        ASSERT_TRUE(camera);
        ASSERT_EQ(camera->SaveCurrentFrame(), 0);
        char full[] = "/dev/full";
        EXPECT_EQ(camera->SnapRawData(full), -25) << "a full disk";
        EXPECT_TRUE(QFile::exists(full)) << "a device is never removed";
        EXPECT_FALSE(camera->SaveGenIcamXml(QStringLiteral("/dev/full")));
        EXPECT_FALSE(camera->SaveGenIcamXml(m_output.path() + "/no/such/folder/camera.xml"));
        const QString xml = m_output.path() + "/camera.xml";
        EXPECT_TRUE(camera->SaveGenIcamXml(xml));
        EXPECT_TRUE(coretest::ReadAll(xml).contains("<RegisterDescription"));

        char recordName[] = "/dev/full";
        QByteArray folder = QFile::encodeName(m_output.path());
        ASSERT_EQ(camera->StartRecordRawData(recordName, folder.data()), 0);
        ASSERT_TRUE(WaitFor([&] { return !camera->IsRecord() || camera->IsRecordedSuccess(); }));
        const int stopped = camera->StopRecord();
        EXPECT_EQ(stopped, -25) << "the buffered bytes never reached the disk";

        // The output folder gone: one "Invalid path." hint for the run and no files.
        const QString invalid = "msg:Hint:" + QFunction::GenerateCameraOperateError(-26);
        QLocalCfg::Instance()->SetDataOutputFolder(m_output.path() + "/gone");
        camera->SetImgSave();
        ASSERT_TRUE(WaitFor([&] { return m_notice.Count(invalid) >= 1; }));
        const long at = camera->GetRecvFrameNum();
        ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() >= at + 10; }));
        camera->SetImgSave();

        // The camera folder cannot be made (the output "folder" is a file): every save fails,
        // and a run that is to stop after two images never says it captured them.
        const QString file = m_output.path() + "/plain-file";
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        QLocalCfg* cfg = QLocalCfg::Instance();
        cfg->SetDataOutputFolder(file);
        cfg->SetCheckImgSaveFixedFrames(true);
        cfg->SetImgSaveFixedFramesNum(2);
        const QString noPermission = "msg:Hint:" + QFunction::GenerateCameraOperateError(-27);
        camera->SetImgSave();
        ASSERT_TRUE(WaitFor([&] { return m_notice.Count(noPermission) >= 5; }));
        EXPECT_TRUE(camera->IsCapturing()) << "failed saves are not captured images";
        EXPECT_FALSE(camera->GetIsSaveImaged());
        camera->SetImgSave();
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    EXPECT_EQ(m_notice.Count("msg:Hint:" + QFunction::GenerateCameraOperateError(-26)), 1);
    EXPECT_EQ(m_notice.Count("saved:"), 0);
    EXPECT_EQ(m_notice.Count("capture:off"), 0);
}

// Joins a helper thread however the block it guards ends.
struct JoinOnExit {
    std::thread& thread;
    std::atomic<bool>& done;
    ~JoinOnExit()
    {
        done = true;
        if (thread.joinable()) thread.join();
    }
};

// The disk refuses a recording (its file is a link to /dev/full): the recording stays open and
// asks the window once to stop it, without a message of its own (the window reports the stop),
// and its stop says it failed. A recording no longer open would make the window's stop a start.
TEST_F(Saving, ARecordingTheDiskRefusesAsksTheWindowOnceToStopIt)
{
    const QString link = m_output.path() + "/full.raw";
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), link));
    InHost([&] {
        QCamera* camera = StartLarge(false);
        ASSERT_TRUE(camera);
        QByteArray name = QFile::encodeName(link), folder = QFile::encodeName(m_output.path());
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        ASSERT_TRUE(WaitFor([&] { return m_notice.Count("stop") >= 1; })) << "the refusal reaches the window";
        const long at = camera->GetRecvFrameNum();
        ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() >= at + 10; }));
        EXPECT_TRUE(camera->IsRecord()) << "open until the window stops it";
        EXPECT_EQ(camera->StopRecord(), -25) << "the stop reports the failure";
        EXPECT_FALSE(camera->IsRecord());
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    EXPECT_EQ(m_notice.Count("stop"), 1);
    EXPECT_EQ(m_notice.Count("msg:"), 0) << "the window's report of the stop is the one notice";
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link is left alone";
}

// The disk refuses a continuous capture's images (each file a link to /dev/full): the first
// failure asks the window once to stop the run, with one message; the frames after it are
// neither saved nor reported. The window meanwhile sets its back pointer again, as it may on the
// GUI thread while the save thread reports. A new run may ask again.
TEST_F(Saving, ACaptureTheDiskRefusesAsksTheWindowOnceToStopIt)
{
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetImgSaveFormat(2);
    cfg->SetImgSaveMode(0);
    cfg->SetImgSaveSpanFrames(1);
    const QString folder = m_output.path() + "/Sim Cam";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 1; i <= 100; ++i)
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), QStringLiteral("%1/Image_%2.raw").arg(folder).arg(i)));
    const QString full = "msg:Hint:" + QFunction::GenerateCameraOperateError(-25);
    InHost([&] {
        QCamera* camera = Start();
        ASSERT_TRUE(camera);
        std::atomic<bool> done{false};
        std::thread window([&] {
            for (int i = 0; i < 5000 && !done; ++i) {
                camera->m_pCentralWindow = &m_notice;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        JoinOnExit join{window, done};
        camera->SetImgSave();
        ASSERT_TRUE(WaitFor([&] { return m_notice.Count("stop") >= 1; })) << "the refusal reaches the window";
        const long at = camera->GetRecvFrameNum();
        ASSERT_TRUE(WaitFor([&] { return camera->GetRecvFrameNum() >= at + 10; }));
        EXPECT_EQ(m_notice.Count("stop"), 1) << "one request for the run";
        EXPECT_EQ(m_notice.Count(full), 1) << "one message for the run";
        EXPECT_TRUE(camera->IsCapturing()) << "the window ends the run";
        camera->SetImgSave();
        camera->SetImgSave();
        ASSERT_TRUE(WaitFor([&] { return m_notice.Count("stop") >= 2; })) << "the next run asks again";
        camera->SetImgSave();
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    EXPECT_EQ(m_notice.Count("stop"), 2);
    EXPECT_EQ(m_notice.Count(full), 2);
    EXPECT_EQ(m_notice.Count("saved:"), 0);
}

// A snapshot taken while a recording is behind (a slow disk, frames queued for it) is the
// latest frame received, not one the save thread took from the queue meanwhile. Frames are
// triggered one by one, so the latest one's block id, and so its pattern, follows from the
// first one's.
TEST_F(Saving, ASnapshotWhileARecordingLagsIsTheLatestFrame)
{
    const QString path = m_output.path() + "/lagging.raw";
    SlowPipe pipe(path);
    ASSERT_TRUE(pipe.ok());
    std::vector<long> expected, seen;
    InHost([&] {
        QCamera* camera = StartLarge(true);
        ASSERT_TRUE(camera);
        auto snap = [&](const QString& file) {
            QByteArray name = QFile::encodeName(file);
            EXPECT_EQ(camera->SnapLatestFrame(name.data(), 2), 0) << file.toStdString();
            const QByteArray bytes = coretest::ReadAll(file);
            if (bytes.size() != kLargeFrame) return -1L;
            return coretest::PatternPhase(reinterpret_cast<const unsigned char*>(bytes.constData()), kLargeFrame);
        };
        ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, 1));
        const long first = snap(m_output.path() + "/first.raw");
        // The block ids of GVSP without extended ids: 16 bits, 0 skipped; the simulator starts
        // near the wrap.
        long block = -1;
        for (long id = 0xFFF0; id <= 0xFFFF + 200 && block < 0; ++id)
            if (long(lm::gigesim::testPatternOffset(uint64_t(id > 0xFFFF ? id - 0xFFFF : id))) == first)
                block = id > 0xFFFF ? id - 0xFFFF : id;
        ASSERT_GE(block, 0) << "the first snapshot is no frame of the camera";
        QByteArray name = QFile::encodeName(path), folder = QFile::encodeName(m_output.path());
        ASSERT_EQ(camera->StartRecordRawData(name.data(), folder.data()), 0);
        for (int run = 1; run <= 4; ++run) {
            const int last = 1 + 6 * run;
            ASSERT_NO_FATAL_FAILURE(TriggerUpTo(camera, last));
            for (int i = 0; i < 6; ++i) block = block == 0xFFFF ? 1 : block + 1;
            expected.push_back(long(lm::gigesim::testPatternOffset(uint64_t(block))));
            seen.push_back(snap(QStringLiteral("%1/snap%2.raw").arg(m_output.path()).arg(run)));
        }
        pipe.LetGo();
        EXPECT_EQ(camera->StopRecord(), 0);
        ASSERT_EQ(camera->StopGettingFrame(), 0);
    });
    pipe.Finish(0);
    EXPECT_EQ(seen, expected);
}

// The description saved is the document the camera serves, byte for byte, without the padding
// a camera reports with it (its length rounded up to whole words, NUL bytes at the end): a strict
// XML reader takes it. Four cameras serve documents of each length modulo four.
class DescriptionSaving : public coretest::CoreSimBed
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_descriptions.isValid());
        const std::vector<uint8_t> builtin = lm::gigesim::builtinDescription();
        for (unsigned k = 0; k < 4; ++k) {
            QByteArray document(reinterpret_cast<const char*>(builtin.data()), int(builtin.size()));
            while (document.size() % 4 != int(k)) document.append('\n');
            m_documents.push_back(document);
            QFile file(m_descriptions.filePath(QString("served-%1.xml").arg(k)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(document), document.size());
        }
        StartBed(4, [&](unsigned k, lm::gigesim::CameraOptions& o) {
            o.descriptionFile = QFile::encodeName(m_descriptions.filePath(QString("served-%1.xml").arg(k))).toStdString();
        });
    }
    QTemporaryDir m_descriptions;
    std::vector<QByteArray> m_documents;
};

TEST_F(DescriptionSaving, TheDocumentIsSavedAsServedWithoutItsPadding)
{
    const bool xmllint = HaveTool("xmllint");
    for (unsigned k = 0; k < 4; ++k) {
        SCOPED_TRACE("length modulo 4: " + std::to_string(k));
        const QString saved = m_output.filePath(QString("saved-%1.xml").arg(k));
        InHost([&] {
            QCamera* camera = Open("ACQ0000" + std::to_string(k));
            ASSERT_TRUE(camera);
            EXPECT_TRUE(camera->SaveGenIcamXml(saved));
        });
        const QByteArray bytes = coretest::ReadAll(saved);
        EXPECT_FALSE(bytes.contains('\0')) << "padding written";
        EXPECT_TRUE(bytes == m_documents[k]) << bytes.size() << " bytes saved of " << m_documents[k].size();
        if (!xmllint) continue;
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), saved});
        ASSERT_TRUE(lint.waitForFinished(60000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
}

}  // namespace
