// Loads the three runtime variants into one process, each library exporting the same names,
// and checks that every library's calls stay inside its own copy.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LmRuntime.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

struct Library {
    const char* path;
    const char* logName;
};

const Library kLibraries[] = {
    {LM_RT_TEST_GEV, "GigE_00.log"},
    {LM_RT_TEST_U3V, "USB3_00.log"},
    {LM_RT_TEST_CAMCTRL, "CamCtrl_00.log"},
};

using CreateLogFn = decltype(&CreateAsyncLog);
using DestroyLogFn = decltype(&DestroyAsyncLog);
using SetLevelFn = decltype(&LmLog_SetLevel);
using WriteLogFn = decltype(&LmWriteLog);

TEST(RuntimeBinding, EachLibraryWritesOnlyItsOwnLogWhenAllAreLoaded) {
    TestTempDir dir;
    void* handles[3];
    // RTLD_GLOBAL makes the first library's names win the global lookup; each library must
    // still bind its own internal calls to its own copy.
    for (int i = 0; i < 3; ++i) {
        handles[i] = dlopen(kLibraries[i].path, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(handles[i], nullptr) << dlerror();
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kLibraries[i].logName);
        auto create = reinterpret_cast<CreateLogFn>(dlsym(handles[i], "CreateAsyncLog"));
        auto destroy = reinterpret_cast<DestroyLogFn>(dlsym(handles[i], "DestroyAsyncLog"));
        auto level = reinterpret_cast<SetLevelFn>(dlsym(handles[i], "LmLog_SetLevel"));
        auto write = reinterpret_cast<WriteLogFn>(dlsym(handles[i], "LmWriteLog"));
        ASSERT_TRUE(create && destroy && level && write);
        ASSERT_EQ(create(nullptr), LM_OK);
        level(LM_TRACE_DEBUG);
        std::string marker = std::string("from ") + kLibraries[i].logName + "\r\n";
        write(LM_TRACE_INFO, __FILE__, __LINE__, "%s", marker.c_str());
        fs::path file = fs::path("LmSdkLog") / kLibraries[i].logName;
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(file).find(marker) != std::string::npos; }));
        destroy();
    }
    for (int i = 0; i < 3; ++i) {
        fs::path file = fs::path("LmSdkLog") / kLibraries[i].logName;
        std::string text = ReadFile(file);
        for (int j = 0; j < 3; ++j) {
            if (j != i) {
                EXPECT_EQ(text.find(kLibraries[j].logName), std::string::npos) << file;
            }
        }
    }
    for (void* h : handles) dlclose(h);
}

}  // namespace
