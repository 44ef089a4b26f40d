// A program that leaves everything running when it returns from main: camera handles open and
// grabbing (by image callback and by frame wait), one of them made with log, and a class-interface
// device grabbing. Its exit must be clean: status 0, no crash, no hang. An exit step of its own,
// which runs after the library's and before any static destructor, reports how many threads are
// left and whether the cameras were given back.
// Usage: ExitWhileGrabbing [flat|class|both]
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LmCamCtrl.h"
#include "LmDeviceApi.h"
#include "LmU3vLinkTest.h"
#include "U3vSimCamera.h"

namespace {

std::atomic<int> g_frames{0};
u3vsim::Bus* g_bus = nullptr;
std::vector<std::shared_ptr<u3vsim::Camera>>* g_cameras = nullptr;

int ThreadCount() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++n;
        closedir(dir);
    }
#if defined(__SANITIZE_THREAD__)
    --n;  // ThreadSanitizer's own background thread
#endif
    return n;
}

void ReportAtExit() {
    bool released = true;
    for (const auto& camera : *g_cameras) released = released && !camera->claimed() && !camera->acquiring();
    std::printf("threads at exit: %d\ncameras released: %s\n", ThreadCount(), released ? "yes" : "no");
    std::fflush(stdout);
}

void OnFrame(unsigned char*, _LM_FRAME_OUT_INFO_EX_*, void*) { ++g_frames; }

int Fail(const char* what, int code) {
    std::fprintf(stderr, "%s failed: 0x%x\n", what, static_cast<unsigned>(code));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "both";
    // The simulated USB stack stays for the life of the process, as the real one does.
    g_bus = new u3vsim::Bus;
    g_cameras = new std::vector<std::shared_ptr<u3vsim::Camera>>;
    u3vsim::Bus* bus = g_bus;
    // Registered before the library's own exit step, so it runs after it.
    std::atexit(ReportAtExit);
    const char* serials[] = {"EXIT-A", "EXIT-B", "EXIT-C"};
    for (uint8_t i = 0; i < 3; ++i) {
        u3vsim::CameraConfig config;
        config.serial = serials[i];
        config.address = static_cast<uint8_t>(2 + i);
        config.width = 160;
        config.height = 120;
        g_cameras->push_back(bus->Add(config));
    }
    LM_U3V_TestSetUsbBackend(static_cast<u3v::IUsbBackend*>(bus));

    _LM_CC_DEVICE_INFO_LIST_ list;
    std::memset(&list, 0, sizeof list);
    int rc = LM_CC_EnumDevices(LM_CC_USB3_DEVICE, &list);
    if (rc != 0 || list.nDeviceNum != 3) return Fail("enumeration", rc);

    if (mode == "flat" || mode == "both") {
        // By callback, with log.
        void* callback = nullptr;
        if ((rc = LM_CC_CreateHandle(&callback, list.pDeviceInfo[0])) != 0) return Fail("create", rc);
        if ((rc = LM_CC_OpenDevice(callback, LM_CC_ACCESS_EXCLUSIVE, 0)) != 0) return Fail("open", rc);
        if ((rc = LM_CC_RegisterImageCallBackEx(callback, OnFrame, nullptr)) != 0) return Fail("callback", rc);
        if ((rc = LM_CC_StartGrabbing(callback)) != 0) return Fail("start", rc);
        // By wait, without log.
        void* wait = nullptr;
        if ((rc = LM_CC_CreateHandleWithoutLog(&wait, list.pDeviceInfo[1])) != 0) return Fail("create", rc);
        if ((rc = LM_CC_OpenDevice(wait, LM_CC_ACCESS_EXCLUSIVE, 0)) != 0) return Fail("open", rc);
        if ((rc = LM_CC_StartGrabbing(wait)) != 0) return Fail("start", rc);
        std::vector<unsigned char> buffer(160 * 120);
        _LM_FRAME_OUT_INFO_EX_ info;
        if ((rc = LM_CC_GetOneFrameTimeout(wait, buffer.data(), uint32_t(buffer.size()), &info, 5000)) != 0)
            return Fail("frame", rc);
        for (int i = 0; i < 500 && g_frames.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (g_frames.load() < 3) return Fail("callback frames", g_frames.load());
    }
    if (mode == "class" || mode == "both") {
        LmCamCtrl::ILmDevice* device = LmCamCtrl::CTlFactory::GetInstance().CreateDevice(*list.pDeviceInfo[2]);
        if (!device) return Fail("create device", 0);
        if ((rc = device->Open(LM_CC_ACCESS_EXCLUSIVE, 0)) != 0) return Fail("device open", rc);
        if ((rc = device->StartGrabbing()) != 0) return Fail("device start", rc);
    }
    std::printf("returning from main\n");
    return 0;
}
