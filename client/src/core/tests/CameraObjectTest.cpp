// The camera object without a device: names, references, the device-loss entry, typed feature
// access over a node map on a register space in memory (with the remark each failure leaves),
// the description's increments, embedded frame information and rotation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

#include "MemoryPort.h"
#include "QCamera.h"
#include "TestMap.h"

namespace {

// A port whose failure is neither a GenICam exception nor a result code.
class OddPort : public MemoryPort {
public:
    // Throws a plain std::runtime_error before delegating, so the register keeps its old bytes.
    // FailedWritesLeaveTheirRemark expects this kind of failure to surface as "Unknow error.".
    void Write(const void* buf, int64_t address, int64_t length) override {
        if (odd) throw std::runtime_error("odd");
        MemoryPort::Write(buf, address, length);
    }
    // Off by default, so every other test sees the plain memory port.
    bool odd = false;
};

// Body for Load. Each register-backed feature sits at its own address in the port (Width 0x100,
// packet size 0x110, lock 0x120, Gain 0x130, trigger 0x140, pixel format 0x150, ReverseX 0x160,
// software trigger 0x170, user id 0x200), so a test can inspect the bytes a setter wrote. Upside's
// Min 10 above Max 3 feeds the failing range read, and PacketInc gives GevSCPSPacketSize its
// increment through pInc.
const char* kBody = R"(
<Integer Name="Width"><pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max><Inc>4</Inc></Integer>
<IntReg Name="WidthReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Upside"><Value>5</Value><Min>10</Min><Max>3</Max></Integer>
<Integer Name="GevSCPSPacketSize"><pValue>PacketReg</pValue><Min>220</Min><Max>9156</Max><pInc>PacketInc</pInc></Integer>
<IntReg Name="PacketReg"><Address>0x110</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="PacketInc"><Value>4</Value></Integer>
<Integer Name="TLParamsLocked"><pValue>LockReg</pValue><Min>0</Min><Max>1</Max></Integer>
<IntReg Name="LockReg"><Address>0x120</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<FloatReg Name="Gain"><Address>0x130</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>LittleEndian</Endianess></FloatReg>
<Float Name="ResultingFrameRate"><Value>12.5</Value><Min>0</Min><Max>1000</Max></Float>
<Enumeration Name="TriggerMode"><EnumEntry Name="Off"><Value>0</Value></EnumEntry>
<EnumEntry Name="On"><Value>7</Value></EnumEntry><pValue>TriggerReg</pValue></Enumeration>
<IntReg Name="TriggerReg"><Address>0x140</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Enumeration Name="PixelFormat"><EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
<EnumEntry Name="BayerRG8"><Value>17301513</Value></EnumEntry><pValue>PixelReg</pValue></Enumeration>
<IntReg Name="PixelReg"><Address>0x150</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Boolean Name="ReverseX"><pValue>ReverseReg</pValue></Boolean>
<IntReg Name="ReverseReg"><Address>0x160</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<StringReg Name="DeviceUserID"><Address>0x200</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
<Command Name="TriggerSoftware"><pValue>SoftReg</pValue><CommandValue>1</CommandValue></Command>
<IntReg Name="SoftReg"><Address>0x170</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Cachable>NoCache</Cachable><Endianess>LittleEndian</Endianess></IntReg>
)";

// One camera per test, holding the single reference taken in SetUp and dropped in TearDown. The
// port is a member, so it is still alive when TearDown releases the camera.
class CameraObject : public ::testing::Test {
protected:
    void SetUp() override {
        camera = QCamera::NewInstance();
        ASSERT_NE(camera, nullptr);
        // The reference test shows that a freshly constructed camera needs one AddRef per
        // ReleaseRef. This single AddRef is what TearDown's ReleaseRef balances.
        camera->AddRef();
    }
    void TearDown() override {
        camera->ReleaseRef();  // the last reference: the destructor closes what is left
    }
    // Gives the camera a node map over the memory port, as an open would.
    void Load(const std::string& body = kBody) {
        // The same string feeds both the node map and the DOM, so GetPincNode and
        // GetDomElementNode see the same features as the typed accessors.
        const std::string xml = wrapDescription(body);
        // Allocates without freeing an earlier map, so a test that loads twice must delete
        // m_pNodeMap first, as FixedFeatureHelpers does.
        camera->m_pNodeMap = new GenApi::CNodeMapRef("Device");
        camera->m_pNodeMap->_LoadXMLFromString(xml.c_str());
        // Binds the "Device" port name used by every pPort in the body to the in-memory port.
        ASSERT_TRUE(camera->m_pNodeMap->_Connect(&port, "Device"));
        // The second argument turns on namespace processing.
        ASSERT_TRUE(camera->m_domDocument.setContent(QString::fromStdString(xml), true));
    }
    std::string Remark() {
        // A null result, meaning no remark or a buffer too small, reads as an empty string.
        char buffer[512] = {0};
        return camera->GetLastErrorRemark(buffer, sizeof buffer) ? buffer : "";
    }

    OddPort port;
    QCamera* camera = nullptr;
};

// 127 characters plus the terminator is the limit in both directions. The setter accepts 127 and
// returns 0 for 128 or null. The getter needs a 128-byte buffer and returns null when given 127.
TEST_F(CameraObject, NameFitsIn127Characters) {
    std::string name(127, 'n');
    EXPECT_EQ(camera->SetCameraName(name.data()), 1);
    char out[128];
    ASSERT_NE(camera->GetCameraName(out, sizeof out), nullptr);
    EXPECT_EQ(std::string(out), name);
    EXPECT_EQ(camera->GetCameraName(out, 127), nullptr) << "no room for the terminator";
    std::string longer(128, 'n');
    EXPECT_EQ(camera->SetCameraName(longer.data()), 0);
    EXPECT_EQ(camera->SetCameraName(nullptr), 0);
}

// Counts deletions: the last of two concurrent releases deletes exactly once.
class ProbeCamera : public QCamera {
public:
    explicit ProbeCamera(std::atomic<int>* deleted) : m_deleted(deleted) {}
    // Increments through the pointer, so the counter must outlive the object. Each round's counter
    // lives until after both joins.
    ~ProbeCamera() override { ++*m_deleted; }
    std::atomic<int>* m_deleted;
};

TEST(CameraReferences, TwoThreadsReleasingTheLastTwoReferencesDeleteOnce) {
    // The two releases race afresh in each of 200 rounds. A deletion count of 0 or 2 in any round
    // fails the assert.
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> deleted{0};
        QCamera* c = new ProbeCamera(&deleted);
        // A new object given two AddRef calls holds exactly two references, one per thread.
        // Neither lambda uses c after its own release.
        c->AddRef();
        c->AddRef();
        std::thread a([c] { c->ReleaseRef(); });
        std::thread b([c] { c->ReleaseRef(); });
        a.join();
        b.join();
        ASSERT_EQ(deleted.load(), 1) << round;
    }
}

TEST_F(CameraObject, CloseWithoutHandleClearsEverything) {
    Load();
    int calls = 0;
    camera->SetCameraDisconnectCallBackInfo([](void* user, long) { ++*static_cast<int*>(user); }, &calls);
    // With no device handle, close returns -4. It still resets the state to 0, leaves
    // GetNodeMapRef null and forgets the disconnect callback, so the later 0x8001 event reaches
    // nobody.
    EXPECT_EQ(camera->CloseCamera(), -4);
    EXPECT_EQ(camera->GetCameraState(), 0);
    EXPECT_EQ(camera->GetNodeMapRef(), nullptr);
    CameraExceptionCallBackFunc(0x8001, camera);
    EXPECT_EQ(calls, 0) << "the close cleared the disconnect callback";
}

TEST_F(CameraObject, DeviceLossCallbackActsOnLossOnly) {
    camera->SetCameraID(42);
    struct Seen {
        int calls = 0;
        long id = 0;
    } seen;
    camera->SetCameraDisconnectCallBackInfo(
        [](void* user, long id) {
            auto* s = static_cast<Seen*>(user);
            ++s->calls;
            s->id = id;
        },
        &seen);
    // Only 0x8001 with a non-null camera as the user pointer reaches the callback. Both 0x8003 and
    // a null camera are ignored.
    CameraExceptionCallBackFunc(0x8003, camera);
    CameraExceptionCallBackFunc(0x8001, nullptr);
    EXPECT_EQ(seen.calls, 0);
    CameraExceptionCallBackFunc(0x8001, camera);
    EXPECT_EQ(seen.calls, 1);
    // The callback receives the id given to SetCameraID.
    EXPECT_EQ(seen.id, 42);
}

// Polls the flag every millisecond and never exits on its own.
void* IdleWorker(void* flag) {
    while (!*static_cast<std::atomic<bool>*>(flag)) usleep(1000);
    return nullptr;
}

void StartIdle(pthread_t& thread, std::atomic<bool>& stop) {
    // The previous round's stop left the flag set, so it is cleared first or the new worker would
    // exit at once.
    stop = false;
    // An ASSERT in a void helper returns only from this helper, not from the test.
    ASSERT_EQ(pthread_create(&thread, nullptr, IdleWorker, &stop), 0);
}

// The device-loss path and the GUI thread stop the same workers at the same time; each worker is
// joined once and every id ends cleared.
TEST_F(CameraObject, LossAndCloseJoinEachWorkerOnce) {
    // Each round starts all four workers, then the loss thread and this thread race to stop three
    // of them; only the loss path stops the save worker. Joining a pthread twice is undefined, so
    // the ids must all end at 0 whoever joined each worker.
    for (int round = 0; round < 100; ++round) {
        StartIdle(camera->m_hGrabThread, camera->m_bStopGrabThread);
        StartIdle(camera->m_hSaveThread, camera->m_bStopSaveThread);
        StartIdle(camera->m_hDisplayControlThread, camera->m_bStopDisplayControlThread);
        StartIdle(camera->m_hDisplayThread, camera->m_bStopDisplayThread);
        std::thread loss([this] { camera->OnCameraDisconnectCallBack(); });
        camera->JoinWorker(camera->m_hDisplayThread, camera->m_bStopDisplayThread);
        camera->JoinWorker(camera->m_hGrabThread, camera->m_bStopGrabThread);
        camera->JoinWorker(camera->m_hDisplayControlThread, camera->m_bStopDisplayControlThread);
        loss.join();
        ASSERT_EQ(camera->m_hGrabThread, 0u);
        ASSERT_EQ(camera->m_hSaveThread, 0u);
        ASSERT_EQ(camera->m_hDisplayThread, 0u);
        ASSERT_EQ(camera->m_hDisplayControlThread, 0u);
    }
}

// In the table, the two accepted maker spellings and "GEV" (GigE) and "U3V" (USB3) count as own
// cameras. The all-caps spelling, another maker, and transport type 0 count as other.
TEST_F(CameraObject, MakerAndModelFromTheRecord) {
    const struct {
        unsigned int type;
        const char* maker;
        bool other;
    } cases[] = {
        {LM_CC_GIGE_DEVICE, "Orvanex", false}, {LM_CC_GIGE_DEVICE, "orvanex", false}, {LM_CC_GIGE_DEVICE, "GEV", false},
        {LM_CC_USB3_DEVICE, "U3V", false},     {LM_CC_GIGE_DEVICE, "ORVANEX", true},  {LM_CC_USB3_DEVICE, "Acme", true},
        {0, "Orvanex", true},
    };
    for (const auto& c : cases) {
        _LM_CC_DEVICE_INFO_ info;
        // Zeroing first keeps every string terminated except the GigE model, which is filled over
        // all 32 bytes.
        std::memset(&info, 0, sizeof info);
        info.nTLayerType = c.type;
        if (c.type == LM_CC_USB3_DEVICE) {
            std::strcpy(reinterpret_cast<char*>(info.SpecialInfo.stUsb3Info.chManufacturerName), c.maker);
            std::strcpy(reinterpret_cast<char*>(info.SpecialInfo.stUsb3Info.chModelName), "U-Model");
        } else {
            std::strcpy(reinterpret_cast<char*>(info.SpecialInfo.stGigEInfo.chManufacturerName), c.maker);
            // The expected model is exactly 32 'g', so the read stops at the field's size rather
            // than at a terminator.
            std::memset(info.SpecialInfo.stGigEInfo.chModelName, 'g', 32);  // no terminator
        }
        camera->SetLMCCDevInfo(info);
        EXPECT_EQ(camera->IsOtherCamera(), c.other) << c.maker << " " << c.type;
        const QString model = camera->GetCameraModelName();
        // A type 0 record holds neither kind of info and its model reads empty.
        const QString expected = c.type == LM_CC_USB3_DEVICE   ? QString("U-Model")
                                 : c.type == LM_CC_GIGE_DEVICE ? QString(32, QLatin1Char('g'))
                                                               : QString();
        EXPECT_EQ(model, expected);
    }
    // The last record set is type 0, so marking it unreachable changes nothing.
    camera->SetCameraReachable(false);
    EXPECT_TRUE(camera->IsGigECameraReachable()) << "only a GigE camera can be unreachable";
}

TEST_F(CameraObject, TypedReadsAndWritesOfEveryKind) {
    Load();
    long long v = 0, max = 0, min = 0;
    EXPECT_TRUE(camera->SetIntegerNodePropertyValue("Width", 640));
    EXPECT_TRUE(camera->GetIntegerNodePropertyValue("Width", &v));
    EXPECT_EQ(v, 640);
    EXPECT_TRUE(camera->GetIntegerNodePropertyValue("Width", &v, &max, &min));
    EXPECT_EQ(max, 4096);
    EXPECT_EQ(min, 16);
    // Returns false when the maximum is below the minimum, but v, max and min are still filled
    // with 5, 3 and 10.
    EXPECT_FALSE(camera->GetIntegerNodePropertyValue("Upside", &v, &max, &min)) << "maximum below minimum";
    EXPECT_EQ(v, 5);
    EXPECT_EQ(max, 3);
    EXPECT_EQ(min, 10);

    float f = 0, fmax = 0, fmin = 0;
    EXPECT_TRUE(camera->SetFloatNodePropertyValue("Gain", 2.5f));
    EXPECT_TRUE(camera->GetFloatNodePropertyValue("Gain", &f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_TRUE(camera->GetFloatNodePropertyValue("ResultingFrameRate", &f, &fmax, &fmin));
    EXPECT_FLOAT_EQ(fmax, 1000.0f);

    int e = -1;
    // Four bytes hold "On" and its terminator.
    char symbolic[4] = {0};
    EXPECT_TRUE(camera->SetEnumerationNodePropertyValue("TriggerMode", 7));
    EXPECT_TRUE(camera->GetEnumerationNodePropertyValue("TriggerMode", &e, symbolic, sizeof symbolic));
    EXPECT_EQ(e, 7);
    EXPECT_STREQ(symbolic, "On");
    int mode = -1;
    EXPECT_TRUE(camera->GetTriggerMode(mode));
    EXPECT_EQ(mode, 1) << "the symbolic On counts, not the entry's value";
    // Two bytes leave room for one character plus the terminator. The 'x' fill shows that the
    // terminator is written.
    char cut[2] = {'x', 'x'};
    EXPECT_TRUE(camera->GetEnumerationNodePropertyValue("TriggerMode", &e, cut, sizeof cut));
    EXPECT_STREQ(cut, "O") << "a longer name is cut at the buffer";

    int b = -1;
    // Any nonzero value stores true, which reads back as 1.
    EXPECT_TRUE(camera->SetBooleanNodePropertyValue("ReverseX", 5));
    EXPECT_TRUE(camera->GetBooleanNodePropertyValue("ReverseX", &b));
    EXPECT_EQ(b, 1);

    char text[32] = {0};
    int maxLength = 0;
    EXPECT_TRUE(camera->SetStringRegNodePropertyValue("DeviceUserID", "left-cam"));
    EXPECT_TRUE(camera->GetStringRegNodePropertyValue("DeviceUserID", text, sizeof text, &maxLength));
    EXPECT_STREQ(text, "left-cam");
    // maxLength reports the register's 16 bytes, not the 32-byte buffer.
    EXPECT_EQ(maxLength, 16);
    EXPECT_FALSE(camera->SetStringRegNodePropertyValue("DeviceUserID", nullptr));
    // A null maxLength pointer is refused as well.
    EXPECT_FALSE(camera->GetStringRegNodePropertyValue("DeviceUserID", text, sizeof text, nullptr));

    EXPECT_TRUE(camera->SetCommandNodePropertyValue("TriggerSoftware"));
    // The command writes its CommandValue 1 into SoftReg at 0x170 as four little-endian bytes.
    EXPECT_EQ(port.get(0x170, 4), (std::vector<uint8_t>{1, 0, 0, 0}));

    // Starts at NI, so only a successful read can turn it into RW.
    GenApi::EAccessMode access = GenApi::NI;
    EXPECT_TRUE(camera->GetBaseNodeAccessMode("Width", access));
    EXPECT_EQ(access, GenApi::RW);

    // Wrong kind, unknown name, null arguments.
    EXPECT_FALSE(camera->SetFloatNodePropertyValue("Width", 1.0f));
    EXPECT_FALSE(camera->GetIntegerNodePropertyValue("Nothing", &v));
    EXPECT_FALSE(camera->GetIntegerNodePropertyValue(nullptr, &v));
    EXPECT_FALSE(camera->GetIntegerNodePropertyValue("Width", nullptr));
    EXPECT_EQ(Remark(), "") << "a refused lookup leaves no remark";
}

TEST_F(CameraObject, FailedWritesLeaveTheirRemark) {
    Load();
    // 5000 exceeds Max 4096, so the node map refuses before any port write. The remark is the
    // exception's text, starting with "what:" and carrying its source file name.
    EXPECT_FALSE(camera->SetIntegerNodePropertyValue("Width", 5000));
    const std::string outOfRange = Remark();
    EXPECT_EQ(outOfRange.rfind("what:", 0), 0u) << outOfRange;
    EXPECT_NE(outOfRange.find(" SourceFileName:"), std::string::npos) << outOfRange;
    char small[8];
    // Eight bytes cannot hold that remark, so the call returns null rather than a cut copy.
    EXPECT_EQ(camera->GetLastErrorRemark(small, sizeof small), nullptr);

    // The port write now fails with this code, and the remark shows it in hex.
    port.failWith = static_cast<int>(0x80000203u);
    EXPECT_FALSE(camera->SetIntegerNodePropertyValue("Width", 64));
    EXPECT_EQ(Remark(), "Error code:0x80000203");
    long long v = 0;
    port.failWith = static_cast<int>(0x80000206u);
    (void)camera->GetIntegerNodePropertyValue("Width", &v);
    // The body has no line-rate node, so this getter fails too. Neither failing getter may replace
    // the setter's remark.
    EXPECT_FALSE(camera->GetResultLineRate(&v));
    EXPECT_EQ(Remark(), "Error code:0x80000203") << "getters leave the remark alone";
    // Cleared so the case below fails only through OddPort's throw.
    port.failWith = 0;

    port.odd = true;
    EXPECT_FALSE(camera->SetIntegerNodePropertyValue("Width", 64));
    EXPECT_EQ(Remark(), "Unknow error.");
}

// Setters of two threads fail at once (they share the node map for reading) while a third reads
// the remark, as the feature tree does: every remark read is one of the two, whole.
TEST_F(CameraObject, RemarksOfSettersFailingOnSeveralThreadsAreReadWhole) {
    Load();
    // With the port failing, 5000 is still refused by the range check first, while 64 passes it
    // and fails at the port. These two remarks are the only ones the threads below can produce.
    port.failWith = static_cast<int>(0x80000203u);
    ASSERT_FALSE(camera->SetIntegerNodePropertyValue("Width", 5000));
    const std::string outOfRange = Remark();
    ASSERT_EQ(outOfRange.rfind("what:", 0), 0u) << "refused before the port: " << outOfRange;
    ASSERT_FALSE(camera->SetIntegerNodePropertyValue("Width", 64));
    const std::string refused = Remark();
    ASSERT_EQ(refused, "Error code:0x80000203");

    constexpr int kRounds = 200;
    // The reader keeps sampling until both writers have finished.
    std::atomic<int> writersLeft{2};
    auto fail = [&](long long value) {
        for (int i = 0; i < kRounds; ++i) EXPECT_FALSE(camera->SetIntegerNodePropertyValue("Width", value));
        --writersLeft;
    };
    std::thread outside(fail, 5000), denied(fail, 64);
    std::string torn;
    do {
        const std::string remark = Remark();
        if (remark != outOfRange && remark != refused) torn = remark;
    } while (writersLeft > 0 && torn.empty());
    outside.join();
    denied.join();
    EXPECT_EQ(torn, "") << "a remark read while another was written";
}

TEST_F(CameraObject, FixedFeatureHelpers) {
    Load();
    // Locking returns 0 and writes 1 into LockReg at 0x120.
    EXPECT_EQ(camera->XML_TLParamsLock(true), 0);
    EXPECT_EQ(port.get(0x120, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(camera->IsSuperSpeed()) << "no DeviceLinkSpeed node: no warning";
    // The body has no scan-type node, which gives -1.
    EXPECT_EQ(camera->GetCamScanType(), -1);
    camera->m_fFrameRate = 20.0f;
    // The measured m_fFrameRate is capped at ResultingFrameRate's 12.5: 20 yields 12.5, while 10
    // stays 10.
    EXPECT_FLOAT_EQ(camera->GetActualFrameRate(), 12.5f) << "measured above the resulting rate";
    camera->m_fFrameRate = 10.0f;
    EXPECT_FLOAT_EQ(camera->GetActualFrameRate(), 10.0f);
    // Little-endian bytes 09 00 08 01 form 0x01080009, which equals the 17301513 of the BayerRG8
    // entry.
    port.put(0x150, {0x09, 0x00, 0x08, 0x01});  // BayerRG8
    LmGvspPixelType type = LM_GVSP_PIX_MONO8;
    EXPECT_TRUE(camera->GetCurPixelFormat(type));
    EXPECT_EQ(static_cast<uint64_t>(type), 0x01080009u);
    EXPECT_TRUE(camera->IsBayerFrame());

    // A missing lock node, or one of another kind, is reported as such.
    for (const char* body : {"<Integer Name=\"Other\"><Value>0</Value></Integer>",
                             "<Float Name=\"TLParamsLocked\"><Value>0</Value></Float>"}) {
        // Load allocates a fresh map without deleting, so the old one is freed here first.
        delete camera->m_pNodeMap;
        camera->m_pNodeMap = nullptr;
        Load(body);
        // A missing node and a Float of that name both give 0x80000100.
        EXPECT_EQ(static_cast<unsigned int>(camera->XML_TLParamsLock(false)), 0x80000100u) << body;
    }
}

TEST_F(CameraObject, IncrementFromTheDescription) {
    Load();
    int inc = 1;
    // The packet size takes its increment of 4 through pInc from PacketInc, while Width has a
    // literal Inc of 4.
    EXPECT_TRUE(camera->GetPincNode("GevSCPSPacketSize", inc));
    EXPECT_EQ(inc, 4);
    EXPECT_TRUE(camera->GetPincNode("Width", inc));
    EXPECT_EQ(inc, 4);
    inc = 9;
    // Gain has no increment, so the call returns false and leaves inc at 9.
    EXPECT_FALSE(camera->GetPincNode("Gain", inc));
    EXPECT_EQ(inc, 9);
    // A pInc that cannot be read is skipped for a later Inc; EnumEntry names stay out of the map.
    ASSERT_TRUE(camera->m_domDocument.setContent(
        QString("<R><Integer Name=\"X\"><pInc>Missing</pInc><Inc>8</Inc></Integer>"
                "<Enumeration Name=\"E\"><EnumEntry Name=\"Entry\"/></Enumeration></R>"),
        true));
    // Only the DOM was replaced; "Missing" exists in neither the DOM nor the node map, so the pInc
    // is passed over for the Inc of 8 after it.
    EXPECT_TRUE(camera->GetPincNode("X", inc));
    EXPECT_EQ(inc, 8);
    QDomElement element;
    // EnumEntry elements are not found by name, but their Enumeration is.
    EXPECT_FALSE(camera->GetDomElementNode("Entry", element));
    EXPECT_TRUE(camera->GetDomElementNode("E", element));
}

TEST_F(CameraObject, EmbeddedInformationFromTheFrameBytes) {
    _EMBEDDED_IMAGE_INFO_ info;
    unsigned char stamp[8] = {0x10, 0x20, 0x30, 0x40};
    // With flag bit 0 alone, the four timestamp bytes are expected to give seconds 8, cycle count
    // 0xC0 and offset 0x2010, with the ROI fields at 0.
    camera->m_llEmbeddedFlags = 1;
    camera->ParseEmbeddedImageInfoByBitType(stamp, info);
    EXPECT_EQ(info.nTimeStampSecondCount, 8u);
    EXPECT_EQ(info.nTimeStampCycleCount, 0x00C0u);
    EXPECT_EQ(info.nTimeStampCycleOffset, 0x2010u);
    EXPECT_EQ(info.nRoiWidth, 0u);

    unsigned char roi[8] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // With bit 8 alone, the ROI is read from bytes 0-7. All ones except the lowest bit give 0xFFE,
    // 0xFFF, 0xFFF and 0xFFFF, so the offsets and width each hold at most 12 bits and the height
    // 16.
    camera->m_llEmbeddedFlags = 1 << 8;
    camera->ParseEmbeddedImageInfoByBitType(roi, info);
    EXPECT_EQ(info.nRoiOffsetX, 0xFFEu);
    EXPECT_EQ(info.nRoiOffsetY, 0xFFFu);
    EXPECT_EQ(info.nRoiWidth, 0xFFFu);
    EXPECT_EQ(info.nRoiHeight, 0xFFFFu);
    // Only the lowest bit of byte 0 is set, and none of the four fields includes it, so all four
    // read 0.
    unsigned char zero[8] = {0x01};
    camera->ParseEmbeddedImageInfoByBitType(zero, info);
    EXPECT_EQ(info.nRoiOffsetX + info.nRoiOffsetY + info.nRoiWidth + info.nRoiHeight, 0u);
    // Expected result: offset (0x102, 2) and a size of 0x280 by 0x1E0, that is 640 by 480. The
    // height comes from bytes 6-7, E0 01, read little-endian.
    unsigned char wide[8] = {0x03, 0x01, 0x02, 0x00, 0x81, 0x02, 0xE0, 0x01};
    camera->ParseEmbeddedImageInfoByBitType(wide, info);
    EXPECT_EQ(info.nRoiOffsetX, 0x102u);
    EXPECT_EQ(info.nRoiOffsetY, 2u);
    EXPECT_EQ(info.nRoiWidth, 0x280u);
    EXPECT_EQ(info.nRoiHeight, 0x1E0u);

    // Gain (bit 1) from bytes 0-3, the ROI (bit 8) from bytes 4-11.
    unsigned char both[12] = {0x88, 0x13, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Fields pack in bit order, and clear bits take no bytes. Gain 0x1388 (5000) reads as 5.0, so
    // gain is stored in thousandths.
    camera->m_llEmbeddedFlags = (1 << 1) | (1 << 8);
    camera->ParseEmbeddedImageInfoByBitType(both, info);
    EXPECT_FLOAT_EQ(info.fGain, 5.0f);
    EXPECT_EQ(info.nRoiOffsetX, 0u);

    // Every field in order, each from its own bytes.
    unsigned char all[44] = {};
    // With all nine bits set the layout uses 4 bytes each for timestamp, gain, exposure and
    // brightness, then 8 for white balance, 4 each for frame number, trigger count and alarms, and
    // 8 for the ROI: 44 bytes in total. A gain of -1000 thousandths gives -1.0.
    const uint32_t words[] = {0, 0xFFFFFC18u /* -1000 */, 250, 77, 0, 0, 1234, 99, 0};
    std::memcpy(all + 4, &words[1], 4);
    std::memcpy(all + 8, &words[2], 4);
    std::memcpy(all + 12, &words[3], 4);
    // Red comes from bytes 16-17 little-endian (01 01 = 257), green from bytes 18-19, and blue
    // from byte 20 onward.
    all[16] = 1, all[17] = 1, all[18] = 2, all[19] = 0, all[20] = 3;  // red 257, green 2, blue 3
    std::memcpy(all + 24, &words[6], 4);
    std::memcpy(all + 28, &words[7], 4);
    // Alarm input and output are bytes 32 and 33.
    all[32] = 1, all[33] = 2;
    // 0x1FF sets bits 0 through 8.
    camera->m_llEmbeddedFlags = 0x1FF;
    camera->ParseEmbeddedImageInfoByBitType(all, info);
    EXPECT_FLOAT_EQ(info.fGain, -1.0f);
    EXPECT_FLOAT_EQ(info.fExposure, 250.0f);
    EXPECT_FLOAT_EQ(info.fExposureFactor, 1.0f);
    EXPECT_EQ(info.nBrightness, 77u);
    EXPECT_EQ(info.nWbRed, 257u);
    EXPECT_EQ(info.nWbGreen, 2u);
    EXPECT_EQ(info.nWbBlue, 3u);
    EXPECT_EQ(info.nFrameNumber, 1234u);
    EXPECT_EQ(info.nTriggerCount, 99u);
    EXPECT_EQ(info.nAlarmInput, 1u);
    EXPECT_EQ(info.nAlarmOutput, 2u);

    // Without a node map, the stored 0x1FF still decides the layout, so the same frame number
    // comes back.
    camera->ParseEmbeddedImageInfo(all);
    long flags = 0;
    camera->GetEmbeddedImageInfo(flags, info);
    EXPECT_EQ(flags, 0x1FF) << "without a node map the flag word stays";
    EXPECT_EQ(info.nFrameNumber, 1234u);
}

TEST_F(CameraObject, RotationBookkeeping) {
    // Without a render handle the turn is ignored and the angle stays 0. Seven later turns give
    // exactly 630, which shows it.
    camera->RotateLeft();
    EXPECT_TRUE(camera->IsMeetZoomCondition()) << "nothing without a render handle";
    camera->m_hKarvex = KV_CreateHandle();
    ASSERT_NE(camera->m_hKarvex, nullptr);
    // Each left turn adds 90, so 7 × 90 = 630. That is 270 modulo 360, a quarter turn right, so
    // the axes swap and zoom is refused.
    for (int i = 0; i < 7; ++i) camera->RotateLeft();
    EXPECT_FLOAT_EQ(camera->m_fRotateAngle, 630.0f);
    EXPECT_TRUE(camera->IsRotateRight90Degree());
    EXPECT_TRUE(camera->IsNeedReverseXYAfterRotate());
    EXPECT_FALSE(camera->IsMeetZoomCondition());
    // 630 - 90 = 540, a half turn.
    camera->RotateRight();
    EXPECT_TRUE(camera->IsRotate180Degree());
    // 540 - 8 × 90 = -180, still a half turn; the angle is never wrapped into a range.
    for (int i = 0; i < 8; ++i) camera->RotateRight();
    EXPECT_FLOAT_EQ(camera->m_fRotateAngle, -180.0f);
    EXPECT_TRUE(camera->IsRotate180Degree());
    // -270 is 90 modulo 360, a quarter turn left, so the axes still swap.
    camera->RotateRight();
    EXPECT_FALSE(camera->IsRotateRight90Degree()) << "-270 is a quarter turn left";
    EXPECT_TRUE(camera->IsNeedReverseXYAfterRotate());
    // -360 is a full turn: no swap, and zoom is allowed again.
    camera->RotateRight();
    EXPECT_FALSE(camera->IsNeedReverseXYAfterRotate());
    EXPECT_TRUE(camera->IsMeetZoomCondition());
    // Destroyed and cleared here, so the camera holds no dead handle when TearDown releases it.
    KV_DestroyHandle(camera->m_hKarvex);
    camera->m_hKarvex = nullptr;
}

}  // namespace
