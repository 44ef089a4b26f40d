// Frames per second and CPU per GB from the simulated USB3 camera, through the
// library's exports, into the caller's buffer. The camera repeats one image so
// that its own cost is the copy into our transfers (the part a real device's
// DMA would do); the CPU figure covers the whole process, camera included.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LmU3vLink.h"
#include "U3vSimCamera.h"

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

uint32_t WriteReg(void* h, uint64_t address, uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return LM_U3V_WriteMem(h, b, static_cast<int64_t>(address), 4);
}

struct Size {
    const char* name;
    uint32_t width, height;
};

bool Run(const Size& size, double seconds) {
    u3vsim::ScopedBus bus;
    u3vsim::CameraConfig cfg;
    cfg.repeatImage = true;
    bus->Add(cfg);
    U3V_DEV_INFO_LIST_T list{};
    void* h = nullptr;
    if (LM_U3V_EnumDevice(&list) != 0 || list.nDeviceNum != 1 || LM_U3V_CreateHandleEx(&h, 0) != 0 ||
        LM_U3V_ConnectDevice(h, &list.stDeviceInfo[0]) != 0) {
        std::fprintf(stderr, "cannot open the simulated camera\n");
        return false;
    }
    WriteReg(h, u3vsim::kRegWidth, size.width);
    WriteReg(h, u3vsim::kRegHeight, size.height);
    const uint32_t payload = size.width * size.height;
    std::vector<uint8_t> frame(payload);
    LM_U3V_SetImageNodeNum(h, 4);
    if (LM_U3V_StartAcquisition(h) != 0) {
        std::fprintf(stderr, "start failed\n");
        LM_U3V_DestroyHandle(h);
        return false;
    }
    U3V_FRAME_INFO_T fi{};
    // Warm-up: rings and frame buffers reach their size.
    for (int i = 0; i < 5; ++i)
        LM_U3V_GetOneFrameTimeout(h, frame.data(), payload, &fi, 2000);
    uint64_t frames = 0;
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
        if (LM_U3V_GetOneFrameTimeout(h, frame.data(), payload, &fi, 2000) == 0)
            ++frames;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    LM_U3V_StopAcquisition(h);
    _LM_U3V_TRANSFER_INFO_T ti{};
    LM_U3V_GetU3VTranferInfo(h, &ti);
    LM_U3V_DestroyHandle(h);
    const double gb = static_cast<double>(frames) * payload / 1e9;
    std::printf("%-14s %9u B  %8.1f frames/s  %7.2f GB/s  %6.2f CPU s/GB  (received %u, parse failures %u)\n",
                size.name, payload, frames / wall, gb / wall, gb > 0 ? cpu / gb : 0.0,
                ti.nRecvFrames, ti.nParseFailFrames);
    return frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    char dir[] = "/tmp/u3v_bench_XXXXXX";  // the description copy lands in the working directory
    if (!mkdtemp(dir) || chdir(dir) != 0)
        return 1;
    const Size sizes[] = {{"VGA Mono8", 640, 480}, {"5MP Mono8", 2448, 2048}, {"12MP Mono8", 4096, 3000}};
    bool ok = true;
    for (const Size& s : sizes)
        ok = Run(s, seconds) && ok;
    std::remove("u3v.xml");
    rmdir(dir);
    return ok ? 0 : 1;
}
