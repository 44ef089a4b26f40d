// Frames per second the client's camera object sustains from the simulated GigE camera (in a
// namespace bed) through its grab thread to an X11 window (display thread, render library) and
// to disk (raw recording), next to the SDK's own frame wait on the same stream.
//
// A second table: a paced 2448 x 2048 stream from the simulator as a process of its own, so the
// CPU of this process is the client's alone: frames received and shown, CPU per shown frame,
// the time from Play to the first picture and the rates the status bar reads.
//
// client_acquisition_bench [--seconds S] [--folder DIR] [--runs N] [--paced-only 1] [--paced-stream TEXT]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../common/BenchMeasure.h"
#include "LmDeviceApi.h"
#include "QCamera.h"
#include "QCameraContainer.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "SimCameraInBed.h"
#include "gigesim/Camera.h"
#include "netns/ChildProcess.h"
#include "netns/NetnsBed.h"

// Last: Xlib's macros clash with the names above.
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* name;
    uint32_t width, height, pixelFormat;
    double frameRate;  // 0: as fast as the simulator sends
};

// One row of the first table: frames (or MB) per second, each over its own measured window. Fields
// stay 0 when their step cannot run. sdkFps is -1 when the SDK path fails.
struct Result {
    double sdkFps = 0;
    double clientFps = 0, shownFps = 0, darkFps = 0;
    double recordFps = 0, droppedFps = 0, recordMBs = 0;
};

// Uses the steady clock, so a change of the system time during a window cannot bend a rate.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The one camera of the bed, enumerated afresh.
bool FindCamera(_LM_CC_DEVICE_INFO_& info)
{
    // Zeroed so that the list holds no stray count or pointers if enumeration fails.
    _LM_CC_DEVICE_INFO_LIST_ list;
    std::memset(&list, 0, sizeof list);
    // Exactly one device is required: a bed with no camera, or with a second answering one, gives
    // false.
    if (LM_CC_EnumDevices(LM_CC_GIGE_DEVICE, &list) != 0 || list.nDeviceNum != 1) return false;
    // The record is copied out, so the caller keeps it after the local list is gone.
    info = *list.pDeviceInfo[0];
    return true;
}

// The SDK alone, without the client's camera object. It applies 6 image nodes and throws away
// abnormal images, matching the 6 SDK buffers and frame throwing that main sets for the client.
// Each call in the && chain runs only if the one before returned 0. Close and destroy still run
// after a failure, and fps stays -1.
double SdkRate(const _LM_CC_DEVICE_INFO_& record, const Case& c, double seconds)
{
    // A local copy, because the create call takes a non-const pointer.
    _LM_CC_DEVICE_INFO_ info = record;
    void* h = nullptr;
    if (LM_CC_CreateHandleWithoutLog(&h, &info) != 0) return -1;
    double fps = -1;
    if (LM_CC_OpenDevice(h, 1, 0) == 0 && LM_CC_SetIntValue(h, "Width", c.width) == 0 &&
        LM_CC_SetIntValue(h, "Height", c.height) == 0 && LM_CC_SetEnumValue(h, "PixelFormat", c.pixelFormat) == 0 &&
        LM_CC_SetImageNodeNum(h, 6) == 0 && LM_CC_SetThrowAbnormalImage(h, 1) == 0 && LM_CC_StartGrabbing(h) == 0) {
        // width × height × 4 + 4096 bytes. For example, 1920 × 1080 gives 8,294,400 + 4096 =
        // 8,298,496 bytes, ample for these 8-bit formats.
        std::vector<unsigned char> buffer(size_t(c.width) * c.height * 4 + 4096);
        _LM_FRAME_OUT_INFO_EX_ frame;
        // One second of discarded frames, so the count covers only steady streaming. The 1000 ms
        // timeout bounds each wait, so both loops end within about a second of their deadline even
        // if frames stop.
        const auto warm = Clock::now();
        while (Seconds(warm) < 1.0) LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &frame, 1000);
        long frames = 0;
        const auto start = Clock::now();
        while (Seconds(start) < seconds)
            if (LM_CC_GetOneFrameTimeout(h, buffer.data(), uint32_t(buffer.size()), &frame, 1000) == 0) ++frames;
        // Divides by the real elapsed time, which can exceed `seconds` by the last wait. For
        // example, 600 frames in 3.0 s gives 200 fps.
        fps = frames / Seconds(start);
        LM_CC_StopGrabbing(h);
    }
    LM_CC_CloseDevice(h);
    LM_CC_DestroyHandle(h);
    return fps;
}

// The packet size the client's automatic network check writes at open.
long long AutoPacketSize(const _LM_CC_DEVICE_INFO_& record)
{
    // Turns the automatic network check on only for this open, reads the packet size it chose,
    // then turns it off again. The later client opens therefore keep the simulator's 8192-byte
    // packets that main asks for.
    QLocalCfg* cfg = QLocalCfg::Instance();
    QCamera* camera = QCamera::NewInstance();
    if (!cfg || !camera) return -1;
    camera->AddRef();
    camera->SetLMCCDevInfo(record);
    cfg->SetAutoCheckNetwork(true);
    long long size = -1;
    // size stays -1 when the open fails or the node cannot be read.
    if (camera->OpenCamera() == 0 && !camera->GetIntegerNodePropertyValue("GevSCPSPacketSize", &size)) size = -1;
    cfg->SetAutoCheckNetwork(false);
    camera->CloseCamera();
    camera->ReleaseRef();
    return size;
}

// A camera object of the client for the bench's camera (one reference, released by the caller).
QCamera* NewBenchCamera(const _LM_CC_DEVICE_INFO_& record)
{
    // The reference added here belongs to the caller, which must CloseCamera and then ReleaseRef,
    // as ClientRates and PacedClient do.
    QCamera* camera = QCamera::NewInstance();
    if (!camera) return nullptr;
    camera->AddRef();
    camera->SetCameraID(QFunction::GetCameraIDIndex());
    camera->SetLMCCDevInfo(record);
    char name[] = "Bench";
    camera->SetCameraName(name);
    return camera;
}

// Three windows of `seconds` each on one open camera: display on, display off, then raw recording.
// Each rate is a difference of cumulative counters divided by the measured elapsed time. Steps
// that fail leave their fields at 0.
Result ClientRates(const _LM_CC_DEVICE_INFO_& record, const Case& c, double seconds, void* window,
                   const QString& folder)
{
    Result r;
    QCamera* camera = NewBenchCamera(record);
    if (!camera) return r;
    // OpenCamera reports success with 0, while the node setters report it with true.
    if (camera->OpenCamera() == 0 && camera->SetIntegerNodePropertyValue("Width", c.width) &&
        camera->SetIntegerNodePropertyValue("Height", c.height) &&
        camera->SetEnumerationNodePropertyValue("PixelFormat", int(c.pixelFormat))) {
        camera->SetPlayWnd(window);
        camera->SetDisplayMode(9);  // 60 frames/s on screen at most
        if (camera->OnStartGettingFrame(true) == 0) {
            // One second passes before the first counter snapshot, so start-up frames are not
            // counted.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            long long recv0 = camera->GetRecvFrameNum(), shown0 = camera->m_llDisplayFrameNum;
            auto start = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            double elapsed = Seconds(start);
            // For example, 600 more frames received in 3.0 s gives 200 fps.
            r.clientFps = (camera->GetRecvFrameNum() - recv0) / elapsed;
            r.shownFps = (camera->m_llDisplayFrameNum - shown0) / elapsed;

            // The same without drawing: what the display path costs the grab thread.
            camera->SetDisplayMode(10);
            // The grab keeps running across the mode change, so only a new baseline is needed. The
            // gap between darkFps and clientFps is what drawing costs.
            recv0 = camera->GetRecvFrameNum();
            start = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            r.darkFps = (camera->GetRecvFrameNum() - recv0) / Seconds(start);

            const QString file = folder + "/bench.raw";
            // encodeName gives the local 8-bit file-system form of the paths that
            // StartRecordRawData takes as char pointers.
            QByteArray fileName = QFile::encodeName(file), folderName = QFile::encodeName(folder);
            if (camera->StartRecordRawData(fileName.data(), folderName.data()) == 0) {
                start = Clock::now();
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                long long written = 0, dropped = 0;
                // Counts are read before StopRecord, so the window ends at this read and frames
                // flushed while stopping are not included.
                camera->GetRecordStats(written, dropped);
                elapsed = Seconds(start);
                camera->StopRecord();
                r.recordFps = written / elapsed;
                r.droppedFps = dropped / elapsed;
                // For example, 100 recorded frames per second of 2,000,000 bytes each gives 200
                // MB/s.
                r.recordMBs = r.recordFps * camera->GetFrameSize() / 1e6;
                // The raw file is deleted after each case, so recordings do not pile up in the
                // folder across cases.
                QFile::remove(file);
            }
            camera->StopGettingFrame();
        }
    }
    camera->CloseCamera();
    camera->ReleaseRef();
    return r;
}

// pixelName is the text given to the simulator's --pixel-format. pixelFormat is the matching SDK
// constant.
struct PacedCase {
    const char* name;
    const char* pixelName;
    uint32_t pixelFormat;
    double frameRate;
};

// ok is set only when a picture appeared within 10 s of Play. Median in BenchMeasure skips runs
// whose ok is false, so failed runs do not drag medians toward zero.
struct PacedRun {
    bool ok = false;
    double recvFps = 0, shownFps = 0, cpuMsPerShown = 0;
    double startMs = 0, playToPictureMs = 0, frameToPictureMs = 0;
    float acquisitionRate = 0, displayRate = 0;
};

// Both sensor and image size of the simulator. The window uses half of each, 1224 × 1024.
constexpr uint32_t kPacedWidth = 2448;
constexpr uint32_t kPacedHeight = 2048;

// The camera of the bed, waiting for the simulator process to answer discovery.
bool WaitForCamera(_LM_CC_DEVICE_INFO_& info)
{
    const auto start = Clock::now();
    // Polls every 100 ms for up to 10 s, because the simulator process may not answer discovery
    // yet when it has just been spawned.
    while (Seconds(start) < 10.0) {
        if (FindCamera(info)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Play to the first picture, then a window of steady streaming at the client's own display
// setting (30 frames/s on screen at most).
PacedRun PacedClient(const _LM_CC_DEVICE_INFO_& record, double seconds, void* window)
{
    PacedRun r;
    QCamera* camera = NewBenchCamera(record);
    if (!camera) return r;
    if (camera->OpenCamera() == 0) {
        // As the client's preview does when a camera is opened; Play follows a second later.
        camera->PrepareDisplay(window);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        camera->SetPlayWnd(window);
        camera->SetDisplayMode(8);
        // Taken before the start call, so startMs is how long OnStartGettingFrame takes to return.
        const auto play = Clock::now();
        if (camera->OnStartGettingFrame(true) == 0) {
            r.startMs = Seconds(play) * 1000;
            double firstFrame = -1, firstPicture = -1;
            // Polls every 0.5 ms for at most 10 s from Play, so both first times are known to
            // about half a millisecond.
            while (Seconds(play) < 10.0 && firstPicture < 0) {
                if (firstFrame < 0 && camera->GetRecvFrameNum() > 0) firstFrame = Seconds(play);
                if (camera->m_llDisplayFrameNum > 0) firstPicture = Seconds(play);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            if (firstPicture >= 0) {
                r.playToPictureMs = firstPicture * 1000;
                // When the first frame and first picture are seen in the same poll, firstFrame is
                // still -1 at that point and the gap is 0. For example, a frame at 0.120 s and a
                // picture at 0.150 s give 30 ms.
                r.frameToPictureMs = (firstPicture - (firstFrame < 0 ? firstPicture : firstFrame)) * 1000;
                // Two seconds of settling before the steady window.
                std::this_thread::sleep_for(std::chrono::seconds(2));
                const long long recv0 = camera->GetRecvFrameNum(), shown0 = camera->m_llDisplayFrameNum;
                const double cpu0 = lm::bench::SelfCpu();
                const auto start = Clock::now();
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                const double elapsed = Seconds(start);
                const double cpu = lm::bench::SelfCpu() - cpu0;
                const long long shown = camera->m_llDisplayFrameNum - shown0;
                r.recvFps = (camera->GetRecvFrameNum() - recv0) / elapsed;
                r.shownFps = shown / elapsed;
                // For example, 0.9 CPU seconds over 90 shown frames gives 10 ms. With no shown
                // frame the value is 0 rather than a division by zero.
                r.cpuMsPerShown = shown > 0 ? cpu * 1000 / double(shown) : 0;
                r.acquisitionRate = camera->GetActualFrameRate();
                r.displayRate = camera->GetActualDisplayRate();
                r.ok = true;
            }
            camera->StopGettingFrame();
        }
    }
    camera->CloseCamera();
    camera->ReleaseRef();
    return r;
}

// One paced run: a fresh bed, the simulator program in its camera namespace, a fresh window.
PacedRun PacedOnce(const PacedCase& c, double seconds, Display* display, const std::string& simulator)
{
    PacedRun r;
    lm::netns::BedOptions bedOptions;
    // An MTU of 9000 lets each of the simulator's 8192-byte packets travel unsplit.
    bedOptions.mtu = 9000;
    lm::netns::NetnsBed bed(bedOptions);
    if (!bed.ok()) {
        std::fprintf(stderr, "bed: %s\n", bed.error().c_str());
        return r;
    }
    char rate[32];
    // %g prints 30 and 25 without a fractional part.
    std::snprintf(rate, sizeof rate, "%g", c.frameRate);
    // The simulator is a separate program started inside the camera namespace, with sensor and
    // image both full size.
    lm::netns::ChildProcess sim = bed.spawnIn(
        bed.camera(0), {simulator, "-i", bed.cameraInterface(0), "--sensor-width", std::to_string(kPacedWidth), "--sensor-height",
                        std::to_string(kPacedHeight), "--width", std::to_string(kPacedWidth), "--height",
                        std::to_string(kPacedHeight), "--pixel-format", c.pixelName, "--frame-rate", rate,
                        "--packet-size", "8192"});
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kPacedWidth / 2,
                                              kPacedHeight / 2, 0, 0, 0);
    XMapWindow(display, window);
    // XSync makes sure the window exists on the server before its id is handed to the client.
    XSync(display, False);
    // The lambda runs in the host namespace, where discovery finds the camera, and writes r by
    // reference.
    bed.runIn(bed.host(), [&] {
        _LM_CC_DEVICE_INFO_ record;
        // SetPlayWnd takes a void pointer, so the X window id is passed through uintptr_t.
        if (WaitForCamera(record)) r = PacedClient(record, seconds, reinterpret_cast<void*>(uintptr_t(window)));
    });
    XDestroyWindow(display, window);
    XSync(display, False);
    // The simulator is stopped after the client has closed the camera and the window is gone. The
    // bed is torn down when the function returns.
    sim.stop();
    return r;
}

void PacedTable(double seconds, int runs, Display* display, const std::string& simulator, const std::string& only)
{
    const PacedCase cases[] = {
        {"2448x2048 BayerRG8, 30 fps", "BayerRG8", LM_GVSP_PIX_BAYRG8, 30},
        {"2448x2048 Mono8, 30 fps", "Mono8", LM_GVSP_PIX_MONO8, 30},
        {"2448x2048 Mono8, 25 fps", "Mono8", LM_GVSP_PIX_MONO8, 25},
    };
    std::printf("\n| paced stream (median of %d) | received fps | shown fps | CPU ms per shown frame | Play to first "
                "picture ms | of it, start returning ms | first frame to picture ms | acquisition rate read | display rate read |\n", runs);
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const PacedCase& c : cases) {
        // --paced-stream keeps cases whose name contains the text. For example, "25 fps" keeps
        // only the last case, and an empty text keeps all.
        if (!only.empty() && std::strstr(c.name, only.c_str()) == nullptr) continue;
        std::vector<PacedRun> all;
        // Every run gets its own bed, simulator process and window, so runs share no state.
        for (int i = 0; i < runs; ++i) all.push_back(PacedOnce(c, seconds, display, simulator));
        using lm::bench::Median;
        // Median averages the middle two of an even count and reads 0 when no run was ok.
        std::printf("| %s | %.1f | %.1f | %.1f | %.0f | %.0f | %.0f | %.2f | %.2f |\n", c.name,
                    Median(all, [](const PacedRun& r) { return r.recvFps; }),
                    Median(all, [](const PacedRun& r) { return r.shownFps; }),
                    Median(all, [](const PacedRun& r) { return r.cpuMsPerShown; }),
                    Median(all, [](const PacedRun& r) { return r.playToPictureMs; }),
                    Median(all, [](const PacedRun& r) { return r.startMs; }),
                    Median(all, [](const PacedRun& r) { return r.frameToPictureMs; }),
                    Median(all, [](const PacedRun& r) { return double(r.acquisitionRate); }),
                    Median(all, [](const PacedRun& r) { return double(r.displayRate); }));
        // Each row is flushed as soon as it is done, so a long table shows progress.
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 3.0;
    int runs = 3;
    bool pacedOnly = false;
    std::string pacedStream;
    QString folder;
    // Arguments are read in flag/value pairs. A trailing flag without a value is ignored, and
    // unknown flags are skipped together with their value. "--runs 0" becomes 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--folder")) folder = QString::fromLocal8Bit(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--paced-only")) pacedOnly = std::atoi(argv[i + 1]) != 0;
        if (!std::strcmp(argv[i], "--paced-stream")) pacedStream = argv[i + 1];
    }
    // The simulator program beside this one.
    const std::string simulator = QDir(QCoreApplication::applicationDirPath()).filePath("lm-gige-sim").toStdString();
    std::string why;
    // A machine that cannot build namespaces, or has no display, exits with 0, so the bench
    // reports a skip rather than a failure.
    if (!lm::netns::NetnsBed::supported(&why)) {
        std::printf("client_acquisition_bench: skipped (%s)\n", why.c_str());
        return 0;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("client_acquisition_bench: skipped (no X display)\n");
        return 0;
    }
    // The temporary directory is removed when main returns. The recordings in it are already
    // deleted per case.
    QTemporaryDir temporary;
    if (folder.isEmpty()) folder = temporary.path();
    // These settings are applied before any camera opens, so every open in both tables sees them.
    if (QLocalCfg* cfg = QLocalCfg::Instance()) {
        cfg->SetDataOutputFolder(folder);
        cfg->SetImgSaveBufferSize(3);
        // Both paths alike: the simulator's 8192-byte packets, 6 transport buffers, frames that
        // lost packets thrown away (the client's defaults for the last two).
        cfg->SetAutoCheckNetwork(false);
        cfg->SetAutoCheckThrowFrame(true);
        cfg->SetSDKBufferSize(6);
    }

    // Only the first case is paced. The others have frameRate 0.
    const Case cases[] = {
        {"640x480 Mono8, 200 fps", 640, 480, LM_GVSP_PIX_MONO8, 200},
        {"640x480 Mono8, unpaced", 640, 480, LM_GVSP_PIX_MONO8, 0},
        {"1920x1080 Mono8, unpaced", 1920, 1080, LM_GVSP_PIX_MONO8, 0},
        {"1920x1080 BayerRG8, unpaced", 1920, 1080, LM_GVSP_PIX_BAYRG8, 0},
    };
    if (!pacedOnly) {
        std::printf("| stream | SDK frame wait fps | client grab fps | shown fps | grab fps, display off | recorded fps | "
                    "lost fps | recorded MB/s |\n");
        std::printf("|---|---|---|---|---|---|---|---|\n");
        for (const Case& c : cases) {
            // A fresh bed per case, so no case inherits another's network state.
            lm::netns::BedOptions bedOptions;
            bedOptions.mtu = 9000;
            lm::netns::NetnsBed bed(bedOptions);
            if (!bed.ok()) {
                std::fprintf(stderr, "bed: %s\n", bed.error().c_str());
                return 1;
            }
            lm::gigesim::CameraOptions o;
            o.width = c.width;
            o.height = c.height;
            o.pixelFormat = c.pixelFormat;
            o.frameRate = c.frameRate;
            o.packetSize = 8192;
            std::string error;
            // On failure the bench stops with exit status 1 and the reason from StartSimCamera.
            auto sim = camctrltest::StartSimCamera(bed, 0, o, &error);
            if (!sim) {
                std::fprintf(stderr, "camera: %s\n", error.c_str());
                return 1;
            }
            const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
            XMapWindow(display, window);
            XSync(display, False);
            Result r;
            long long autoPacket = 0;
            bed.runIn(bed.host(), [&] {
                _LM_CC_DEVICE_INFO_ record;
                if (!FindCamera(record)) return;
                if (&c == &cases[0]) autoPacket = AutoPacketSize(record);
                // The SDK and client paths run one after the other on the same simulator, so they
                // never compete for frames.
                r.sdkFps = SdkRate(record, c, seconds);
                // ClientRates returns a fresh Result, so the SDK rate is carried over into it.
                r = [&] {
                    Result client = ClientRates(record, c, seconds, reinterpret_cast<void*>(uintptr_t(window)), folder);
                    client.sdkFps = r.sdkFps;
                    return client;
                }();
            });
            XDestroyWindow(display, window);
            XSync(display, False);
            std::printf("| %s | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f |\n", c.name, r.sdkFps, r.clientFps,
                        r.shownFps, r.darkFps, r.recordFps, r.droppedFps, r.recordMBs);
            if (autoPacket) std::printf("(the automatic network check at open picks a packet size of %lld bytes)\n", autoPacket);
            std::fflush(stdout);
            // Stops the simulated camera before this case's bed goes out of scope.
            sim.reset();
        }
    }
    // The paced table always runs, after the first table or alone with --paced-only.
    PacedTable(seconds, runs, display, simulator, pacedStream);
    XCloseDisplay(display);
    QLocalCfg::ReleaseInstance();
    return 0;
}
