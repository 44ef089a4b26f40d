// Feature files and user-set files of the handle's node map, over a camera in memory that keeps
// its user sets as files behind the standard file-access features.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CLmXmlParse.h"
#include "FileDevicePort.h"
#include "LmDeviceApi.h"
#include "TestMap.h"
#include "TestTempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Width sits at 0x100 and Mode at 0x104, each a four-byte big-endian register marked Streamable so
// feature files carry it. The file-access features are appended, with the named register left
// cachable when one is given.
std::string Description(const std::string& cachedFileRegister = {}) {
    return wrapDescription(R"(<Category Name="Root"><pFeature>Width</pFeature><pFeature>Mode</pFeature></Category>
<Integer Name="Width"><Streamable>Yes</Streamable><pValue>WidthReg</pValue><Min>8</Min><Max>4096</Max></Integer>
<IntReg Name="WidthReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>
<Enumeration Name="Mode"><Streamable>Yes</Streamable><EnumEntry Name="Off"><Value>0</Value></EnumEntry>
<EnumEntry Name="On"><Value>1</Value></EnumEntry><pValue>ModeReg</pValue></Enumeration>
<IntReg Name="ModeReg"><Address>0x104</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>
)" + fileAccessDescription(cachedFileRegister));
}

// The parser is loaded with a pointer to port, and its feature and user-set calls reach the camera
// through it. Declaring port first makes it outlive parse on destruction.
struct Camera {
    explicit Camera(const std::string& cachedFileRegister = {}) {
        std::string xml = Description(cachedFileRegister);
        EXPECT_EQ(parse.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>(xml.data()),
                                         static_cast<uint32_t>(xml.size())), LM_OK);
    }
    FileDevicePort port;
    CLmXmlParse parse;
};

// Raw bytes of a host file, for comparing with the port's in-memory files.
Bytes ReadBytes(const std::filesystem::path& path) {
    std::string text = ReadFile(path);
    return Bytes(text.begin(), text.end());
}

TEST(FeatureFiles, SavedFromOneCameraAndLoadedIntoAnother) {
    TestTempDir dir;
    Camera first, second;
    // Big-endian 0x00000320 is 800, which is the "Width\t800" line the saved file must hold.
    first.port.put(0x100, {0, 0, 0x03, 0x20});  // Width 800
    first.port.put(0x104, {0, 0, 0, 1});        // Mode On
    // The saved file must open with a "# " line; loading it into the second camera writes the same
    // register bytes back.
    ASSERT_EQ(first.parse.FeatureSave("features.txt"), LM_OK);
    std::string text = ReadFile("features.txt");
    EXPECT_EQ(text.rfind("# ", 0), 0u);
    EXPECT_NE(text.find("Width\t800"), std::string::npos);

    ASSERT_EQ(second.parse.FeatureLoad("features.txt"), LM_OK);
    EXPECT_EQ(second.port.get(0x100, 4), (Bytes{0, 0, 0x03, 0x20}));
    EXPECT_EQ(second.port.get(0x104, 4), (Bytes{0, 0, 0, 1}));
}

TEST(FeatureFiles, HostFileFailures) {
    TestTempDir dir;
    Camera camera;
    // A folder that does not exist fails with LM_E_RESOURCE before anything is read.
    EXPECT_EQ(camera.parse.FeatureSave("no/such/folder/features.txt"), LM_E_RESOURCE);
    std::ofstream("plain.txt") << "Width\t800\n";
    const int writes = camera.port.writes;
    // A file without the leading "# " line and a missing file both give LM_E_GC_RUNTIME, and
    // neither writes a register, as the unchanged writes count confirms.
    EXPECT_EQ(camera.parse.FeatureLoad("plain.txt"), LM_E_GC_RUNTIME) << "no magic line";
    EXPECT_EQ(camera.parse.FeatureLoad("missing.txt"), LM_E_GC_RUNTIME);
    EXPECT_EQ(camera.port.writes, writes);
    CLmXmlParse empty;
    // A parser with no node map loaded refuses to save with LM_E_PARAMETER.
    EXPECT_EQ(empty.FeatureSave("x.txt"), LM_E_PARAMETER);
}

// Also with the command register left cachable, as some cameras describe it.
TEST(UserSets, CameraFileToHostAndBack) {
    // The empty name leaves every register uncachable; the second pass must behave the same.
    for (const char* cached : {"", "FileOperationExecuteReg"}) {
        SCOPED_TRACE(cached);
        TestTempDir dir;
        Camera camera(cached);
        Bytes content;
        // 45 bytes are two full 16-byte chunks plus 13; i * 11 wraps to eight bits, so i = 24
        // gives 264 - 256 = 8.
        for (int i = 0; i < 45; ++i) content.push_back(static_cast<uint8_t>(i * 11));  // crosses 16-byte chunks
        camera.port.files[1] = content;
        // Save copies user set 1 to the host, then load copies it into set 2; the camera file is
        // closed after each.
        ASSERT_EQ(camera.parse.UserSetParamSave("set1.bin", 1), LM_OK);
        EXPECT_EQ(ReadBytes("set1.bin"), content);
        EXPECT_FALSE(camera.port.isOpen);

        ASSERT_EQ(camera.parse.UserSetParamLoad("set1.bin", 2), LM_OK);
        EXPECT_EQ(camera.port.files[2], content);
        EXPECT_FALSE(camera.port.isOpen);

        // An empty host file must still open the camera file with truncation, which leaves set 1
        // empty, and close it.
        std::ofstream("empty.bin").close();
        ASSERT_EQ(camera.parse.UserSetParamLoad("empty.bin", 1), LM_OK);
        EXPECT_TRUE(camera.port.files[1].empty()) << "opened with truncation and closed";
        EXPECT_FALSE(camera.port.isOpen);
    }
}

// Peak virtual size of this process so far, in KiB (an allocation counts even
// when its pages are never touched).
long VmPeakKiB() {
    // Reads whitespace-separated tokens and, after each key that does not match, skips the rest of
    // its line, up to 1024 characters. It returns 0 when there is no VmPeak line.
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmPeak:" && status >> value) return value;
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// FileSize is the camera's word: a file declared at nearly 4 GiB is saved as far
// as it arrives, with nothing allocated for the declared size.
TEST(UserSets, DeclaredSizeBeyondTheFileTakesNoMemory) {
    TestTempDir dir;
    Camera camera;
    Bytes content(45, 3);
    camera.port.files[1] = content;
    // 0xFFFFFFF0 is 4294967280 bytes, while the file really holds 45; growth of VmPeak must stay
    // under 1 << 20 KiB, that is 1 GiB.
    camera.port.declaredSize = 0xFFFFFFF0u;
    const long before = VmPeakKiB();
    ASSERT_EQ(camera.parse.UserSetParamSave("big.bin", 1), LM_OK);
    EXPECT_EQ(ReadBytes("big.bin"), content);
    EXPECT_LT(VmPeakKiB() - before, 1L << 20) << "KiB reserved for the declared size";
    EXPECT_FALSE(camera.port.isOpen);
}

TEST(UserSets, FailuresAreReported) {
    TestTempDir dir;
    Camera camera;
    camera.port.files[1] = Bytes(20, 7);
    // Host-side failures are reported before any read or write reaches the camera.
    const int reads = camera.port.reads, writes = camera.port.writes;
    EXPECT_EQ(camera.parse.UserSetParamSave("no/such/folder/set.bin", 1), LM_E_RESOURCE);
    EXPECT_EQ(camera.parse.UserSetParamLoad("missing.bin", 1), LM_E_RESOURCE);
    EXPECT_EQ(camera.port.reads, reads) << "nothing read from the camera";
    EXPECT_EQ(camera.port.writes, writes) << "the camera is not touched";

    // a user set the camera does not offer
    EXPECT_EQ(camera.parse.UserSetParamSave("set9.bin", 9), LM_E_UNKNOW);
    // The data file exists, so the load's failure for user set 9 comes from the camera side.
    std::ofstream("data.bin") << "0123456789";
    EXPECT_EQ(camera.parse.UserSetParamLoad("data.bin", 9), LM_E_UNKNOW);

    // the camera refuses the data
    camera.port.failWrites = true;
    // The refused write still leaves the camera file closed.
    EXPECT_EQ(camera.parse.UserSetParamLoad("data.bin", 1), LM_E_UNKNOW);
    EXPECT_FALSE(camera.port.isOpen);

    // the camera fails a read part way: no success with part of the file
    camera.port.files[1] = Bytes(45, 5);
    // The read failure begins partway into the 45-byte file, so save must return LM_E_UNKNOW
    // rather than LM_OK and must still close the camera file.
    camera.port.failReadsFrom = 16;
    EXPECT_EQ(camera.parse.UserSetParamSave("part.bin", 1), LM_E_UNKNOW);
    EXPECT_FALSE(camera.port.isOpen);
}

// At the export level a null path gives LM_E_PARAMETER before the unopened handle's
// LM_E_CALLORDER. After destroy, LM_E_HANDLE is returned.
TEST(FeatureFileExports, RefusedWithoutAnOpenedCamera) {
    _LM_CC_DEVICE_INFO_ device;
    std::memset(&device, 0, sizeof device);
    device.nTLayerType = LM_CC_GIGE_DEVICE;
    void* h = nullptr;
    ASSERT_EQ(LM_CC_CreateHandleWithoutLog(&h, &device), 0);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_FeatureSave(h, nullptr)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_FeatureSave(h, "f.txt")), LM_E_CALLORDER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_FeatureLoad(h, "f.txt")), LM_E_CALLORDER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_UserSetParamSave(h, "s.bin", 1)), LM_E_CALLORDER);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_UserSetParamLoad(h, nullptr, 1)), LM_E_PARAMETER);
    ASSERT_EQ(LM_CC_DestroyHandle(h), 0);
    EXPECT_EQ(static_cast<uint32_t>(LM_CC_FeatureLoad(h, "f.txt")), LM_E_HANDLE);
}

}  // namespace
