// The exported interface: the handle guard, versions, and the control calls
// against a scripted camera on 127.0.0.1 (nothing is broadcast).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <GenApi/GenApi.h>

#include <cstring>
#include <string>

#include "CGiGEVisionManager.h"
#include "CGigEVisionTranslayer.h"
#include "FakeGvcpCamera.h"
#include "GevResult.h"
#include "LmGevLink.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Runs first: before any create call there is no registry at all.
TEST(GevExports, AHandleBeforeAnyCreateIsRefused) {
    int fake = 0;
    uint8_t buf[4];
    EXPECT_EQ(LM_GEV_ReadReg(&fake, buf, 0, 4), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_DestroyHandle(&fake), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_GetSDKVision(), 0x01040009u);
    EXPECT_EQ(LM_GEV_GetDriverVersion(), 0x01040001u);
}

TEST(GevExports, DestroyedAndForeignHandlesAreRefused) {
    void* h = nullptr;
    ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
    ASSERT_NE(h, nullptr);
    uint32_t percent = 7;
    EXPECT_EQ(LM_GEV_GetUpgradeProcess(h, &percent), lmgev::kErrCallOrder);
    EXPECT_EQ(percent, 0u);
    EXPECT_EQ(LM_GEV_GetUpgradeProcess(h, nullptr), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_SetGvcpTimeout(h, 10000), 0u);
    EXPECT_EQ(LM_GEV_SetGvcpTimeout(h, 10001), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_ConnectDevice(h, nullptr, 1, 0), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_LocalUpgrade(h, nullptr), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_LocalUpgrade(h, "/dev/null"), lmgev::kErrCallOrder) << "no device to upgrade";
    EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);

    uint8_t buf[4];
    EXPECT_EQ(LM_GEV_ReadReg(h, buf, 0, 4), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_DestroyHandle(h), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_SetGvcpTimeout(nullptr, 0), lmgev::kErrHandle);
    int foreign = 0;
    EXPECT_EQ(LM_GEV_WriteReg(&foreign, buf, 0, 4), lmgev::kErrHandle);
    EXPECT_EQ(LM_GEV_CreateHandle(nullptr), lmgev::kErrParameter);
}

TEST(GevExports, HandleWithLogOpensTheLibrarysLogFile) {
    char dir[] = "/tmp/lm_gev_logXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char home[4096];
    ASSERT_NE(getcwd(home, sizeof(home)), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    void* h = nullptr;
    EXPECT_EQ(LM_GEV_CreateHandle(&h), 0u);
    struct stat st;
    EXPECT_EQ(stat("LmSdkLog/GigE_00.log", &st), 0);
    EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
    ASSERT_EQ(chdir(home), 0);
    std::string cleanup = std::string("rm -rf ") + dir;
    (void)!system(cleanup.c_str());
}

struct Connected {
    Connected() {
        EXPECT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
        _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
        result = LM_GEV_ConnectDevice(h, &info, 3, 0);
    }
    ~Connected() { LM_GEV_DestroyHandle(h); }
    FakeGvcpCamera cam;
    void* h = nullptr;
    uint32_t result = 0;
};

TEST(GevExports, RegistersKeepHostOrderAndMemoryKeepsWireOrder) {
    Connected c;
    ASSERT_EQ(c.result, 0u);
    EXPECT_EQ(c.cam.Reg(0x0A00), 2u) << "control access taken";
    c.cam.SetReg(0x1000, 0x11223344);

    uint8_t buf[4] = {};
    ASSERT_EQ(LM_GEV_ReadReg(c.h, buf, 0x1000, 4), 0u);
    EXPECT_EQ(buf[0], 0x44) << "least significant byte first";
    EXPECT_EQ(buf[3], 0x11);
    uint8_t two[2] = {};
    ASSERT_EQ(LM_GEV_ReadReg(c.h, two, 0x1000, 2), 0u);
    EXPECT_EQ(two[0], 0x44);
    EXPECT_EQ(two[1], 0x33);
    EXPECT_EQ(LM_GEV_ReadReg(c.h, buf, 0x1000, 5), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_ReadReg(c.h, nullptr, 0x1000, 4), lmgev::kErrParameter);

    const uint8_t wire[2] = {0xAB, 0xCD};
    ASSERT_EQ(LM_GEV_WriteReg(c.h, wire, 0x1004, 2), 0u);
    EXPECT_EQ(c.cam.Reg(0x1004), 0xABCD0000u) << "the first byte is the register's most significant";

    Bytes data(700);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ 0x5A);
    ASSERT_EQ(LM_GEV_WriteMem(c.h, data.data(), FakeGvcpCamera::kMemBase, 700), 0u);
    EXPECT_EQ(c.cam.Mem(0, 700), data);
    Bytes back(700);
    ASSERT_EQ(LM_GEV_ReadMem(c.h, back.data(), FakeGvcpCamera::kMemBase, 700), 0u);
    EXPECT_EQ(back, data);

    const uint8_t cmd[] = {0x42, 0x01, 0x00, 0x80, 0x00, 0x04, 0x12, 0x34, 0x00, 0x00, 0x10, 0x00};
    uint8_t ack[64];
    uint32_t ackLength = 0;
    ASSERT_EQ(LM_GEV_CustomSendGVCPCommand(c.h, const_cast<uint8_t*>(cmd), sizeof(cmd), ack, sizeof(ack), &ackLength), 0u);
    EXPECT_EQ(ackLength, 12u);
    EXPECT_EQ(gvcp::GetU32(ack + 8), 0x11223344u);

    EXPECT_EQ(LM_GEV_DisConnectDevice(c.h), 0u);
    EXPECT_EQ(c.cam.Reg(0x0A00), 0u) << "privilege released";
    EXPECT_EQ(LM_GEV_ReadReg(c.h, buf, 0x1000, 4), lmgev::kErrNetwork) << "the channel ended with the connection";
}

TEST(GevExports, RefusedPrivilegeFailsTheConnect) {
    FakeGvcpCamera cam;
    cam.SetStatus(gvcp::kStatusAccessDenied);
    void* h = nullptr;
    ASSERT_EQ(LM_GEV_CreateHandleWithoutLog(&h), 0u);
    _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
    EXPECT_EQ(LM_GEV_ConnectDevice(h, &info, 1, 0), lmgev::kErrAccessDenied);
    EXPECT_EQ(LM_GEV_ConnectDevice(h, &info, 8, 0), lmgev::kErrParameter);
    EXPECT_EQ(LM_GEV_DestroyHandle(h), 0u);
}

// The node map's accesses: registers as wire-order bytes, memory above 4 bytes,
// failures leave the buffer alone.
TEST(GevPortCallbacks, NodeMapAccessesTravelInWireOrder) {
    FakeGvcpCamera cam;
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
    ASSERT_EQ(m.GiGEVision_ConnectDevice(&info, 7, 0), 0u);
    CGigEVisionTranslayer* port = m.GetPort();
    ASSERT_NE(port, nullptr);
    cam.SetReg(0x2000, 0x0A0B0C0D);

    uint8_t four[4] = {};
    port->Read(four, 0x2000, 4);
    EXPECT_EQ(Bytes(four, four + 4), (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));
    uint8_t two[2] = {};
    port->Read(two, 0x2000, 2);
    EXPECT_EQ(Bytes(two, two + 2), (Bytes{0x0A, 0x0B})) << "the register's most significant bytes";
    const uint8_t w[2] = {0x12, 0x34};
    port->Write(w, 0x2004, 2);
    EXPECT_EQ(cam.Reg(0x2004), 0x12340000u);

    cam.SetMem(0, {1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t eight[8] = {};
    port->Read(eight, FakeGvcpCamera::kMemBase, 8);
    EXPECT_EQ(Bytes(eight, eight + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    cam.SetStatus(gvcp::kStatusInvalidAddress);
    uint8_t untouched[4] = {9, 9, 9, 9};
    EXPECT_NO_THROW(port->Read(untouched, 0x2000, 4));
    EXPECT_EQ(Bytes(untouched, untouched + 4), (Bytes{9, 9, 9, 9}));
    EXPECT_NO_THROW(port->Write(w, 0x2004, 2));
    cam.SetStatus(0);
    EXPECT_EQ(m.DeInit(), 0u);
}

// A node map built on the library's port reaches the camera over GVCP.
TEST(GevPortCallbacks, NodeMapFeaturesTravelOverGvcp) {
    FakeGvcpCamera cam;
    CGiGEVisionManager m;
    ASSERT_EQ(m.Init(0), 0u);
    _LM_IP_INFO_ info{kLoopback, 0, 0, cam.Port(), kLoopback};
    ASSERT_EQ(m.GiGEVision_ConnectDevice(&info, 3, 0), 0u);
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<RegisterDescription ModelName=\"T\" VendorName=\"Lumo\" SchemaMajorVersion=\"1\" "
        "SchemaMinorVersion=\"1\" xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n"
        "<IntReg Name=\"Width\"><Address>0x2000</Address><Length>4</Length><AccessMode>RW</AccessMode>"
        "<pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>\n"
        "<StringReg Name=\"Label\"><Address>0x10000</Address><Length>16</Length><AccessMode>RW</AccessMode>"
        "<pPort>Device</pPort></StringReg>\n"
        "<Port Name=\"Device\"/>\n</RegisterDescription>\n";
    {
        GenApi::CNodeMapRef map;
        map._LoadXMLFromString(xml.c_str());
        ASSERT_TRUE(map._Connect(m.GetPort(), "Device"));
        auto* width = dynamic_cast<GenApi::IInteger*>(map._GetNode("Width"));
        auto* label = dynamic_cast<GenApi::IString*>(map._GetNode("Label"));
        ASSERT_NE(width, nullptr);
        ASSERT_NE(label, nullptr);
        cam.SetReg(0x2000, 640);
        EXPECT_EQ(width->GetValue(), 640);
        width->SetValue(1024);
        EXPECT_EQ(cam.Reg(0x2000), 1024u);
        cam.SetMem(0, {'c', 'a', 'm', '-', '1', 0});
        EXPECT_EQ(std::string(label->GetValue().c_str()), "cam-1");
    }
    EXPECT_EQ(m.DeInit(), 0u);
}

}  // namespace
