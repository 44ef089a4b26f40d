// A simulated USB3 Vision camera on a simulated USB bus. It answers through
// the library's USB seam as a real camera would: descriptors with the
// device-info descriptor, GenCP acknowledges, bootstrap registers, manifest and
// description file (plain or zipped), and faults on demand.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DriverLayer/UsbBackend.h"

namespace u3vsim {

// Register map of the simulated camera.
constexpr uint64_t kSbrmBase = 0x2000;
constexpr uint64_t kSirmBase = 0x3000;
constexpr uint64_t kManifestBase = 0x10000;
constexpr uint64_t kFileBase = 0x20000;
constexpr uint64_t kFeatureBase = 0x400000;
constexpr uint64_t kRegWidth = kFeatureBase + 0x00;
constexpr uint64_t kRegHeight = kFeatureBase + 0x04;
constexpr uint64_t kRegPixelFormat = kFeatureBase + 0x08;
constexpr uint64_t kRegPayloadSize = kFeatureBase + 0x0C;
constexpr uint64_t kRegAcquisitionStart = kFeatureBase + 0x10;
constexpr uint64_t kRegAcquisitionStop = kFeatureBase + 0x14;
constexpr uint64_t kRegTLParamsLocked = kFeatureBase + 0x18;
constexpr uint64_t kRegAcquisitionMode = kFeatureBase + 0x1C;
constexpr uint64_t kRegExposureTime = kFeatureBase + 0x20;
constexpr uint64_t kRegOffsetX = kFeatureBase + 0x24;
constexpr uint64_t kRegOffsetY = kFeatureBase + 0x28;
constexpr uint64_t kRegGain = kFeatureBase + 0x2C;
constexpr uint64_t kScratchBase = 0x800000;  // plain read-write memory for tests
constexpr uint32_t kScratchSize = 0x40000;

constexpr uint8_t kCtrlInEp = 0x81;
constexpr uint8_t kCtrlOutEp = 0x01;
constexpr uint8_t kEventEp = 0x82;
constexpr uint8_t kStreamEp = 0x83;
constexpr uint8_t kVendorInEp = 0x85;
constexpr uint8_t kVendorOutEp = 0x05;
constexpr uint64_t kAnyAddress = ~0ull;

struct CameraConfig {
    uint16_t vendorId;
    uint16_t productId = 0x0001;
    uint8_t deviceClass = 0xEF;
    uint8_t deviceSubClass = 0x02;
    uint8_t deviceProtocol = 0x01;
    uint8_t bus = 1;
    uint8_t address = 2;
    bool bootLoader = false;      // no USB3 Vision interfaces or device info
    bool eventInterface = true;
    // A vendor-specific interface (class 0xFF, protocol byte 0) after the USB3 Vision ones, with
    // endpoints of its own (0x85 IN, 0x05 OUT) that carry no GenCP.
    bool vendorInterface = false;
    std::string guid = "SIM-GUID-0001";
    std::string vendor = "Lumo Simulation";
    std::string model = "U3V-Sim";
    std::string family = "Sim";
    std::string version = "1.0.0";
    std::string manufacturerInfo = "simulated camera";
    std::string serial = "SIM0001";
    std::string userName = "cam";
    uint32_t maxCmdTransfer = 1024;
    uint32_t maxAckTransfer = 1024;
    uint32_t alignmentLog2 = 6;
    bool zipped = false;          // description served zipped
    bool bom = false;             // description starts with a UTF-8 byte-order mark
    std::string description;      // empty: the camera's own description
    std::vector<uint8_t> rawConfigDescriptor;  // non-empty: served instead of the built one
    uint32_t width = 640;
    uint32_t height = 480;
    // Benchmarks: every frame carries the image of block 1, made once, so the
    // camera's own cost is the copy into the host's transfers.
    bool repeatImage = false;
    CameraConfig();
};

// Faults on demand. Counters apply to the next N occurrences.
struct Faults {
    int dropAcks = 0;          // commands answered by nothing (reads time out)
    int staleAcks = 0;         // per command, acknowledges of an older request queued first
    int staleAcksPerCommand = 1;
    int wrongRequestId = 0;    // acknowledges carrying another request id
    int wrongCommandId = 0;
    int failStatusCount = 0;   // acknowledges with failStatus
    uint16_t failStatus = 0;
    uint64_t failStatusAddress = kAnyAddress;  // only commands at this address take failStatus
    int shortAcks = 0;         // acknowledges that lose their last byte
    int badPrefix = 0;
    // Times a control endpoint halts: that transfer and every later one on the endpoint stall
    // until the host clears the halt (a cleared IN endpoint has lost the answers it held).
    int stallOut = 0;
    int stallIn = 0;
    int shortSends = 0;        // control OUT transfers that take one byte less
    int shortWrites = 0;       // WRITEMEM acknowledges reporting one byte less written
    // Commands answered first by a pending acknowledge giving pendingMs; the answer itself
    // comes answerDelayMs after the command (real time: a read waits for it up to its time-out).
    int pendingAcks = 0;
    int pendingAcksPerCommand = 1;  // pending acknowledges in a row before each such answer
    uint16_t pendingMs = 0;
    unsigned answerDelayMs = 0;
    int lateAnswers = 0;       // commands answered answerDelayMs late, with no pending acknowledge
    int openError = 0;         // libusb error of every open (0 none)
    int claimError = 0;
    int configDescriptorError = 0;  // GET_DESCRIPTOR(configuration) and the cached copy fail
    int stringError = 0;
    // Stream endpoint.
    int stallStream = 0;       // stream transfers that end in a stall
    int haltStream = 0;        // times the stream endpoint halts: every transfer stalls until a clear
    int errorStream = 0;       // stream transfers that end in an error (their data is lost)
    int shortStream = 0;       // payload transfers that arrive with half their bytes
    int badPayloadType = 0;    // leaders announcing a payload type other than image
    // Frames whose payload stops halfway, as a camera ends a frame early: the chunk in which it
    // stops goes out short, the rest never, and the trailer (telling the bytes sent) follows.
    int cutFrames = 0;
    int missingTrailers = 0;   // frames sent without their trailer: the next leader follows
    int longFrames = 0;        // frames carrying their last payload chunk twice before the trailer
    int badTrailerStatus = 0;  // trailers with trailerStatus (the frame itself is sent whole)
    uint16_t trailerStatus = 0;
    int shortValidPayload = 0; // trailers telling half the payload valid (the frame is sent whole)
    uint64_t frameFaultsFrom = 0;  // the five faults above wait for the frame of this block id
    uint32_t frameLimit = 0;   // frames the camera sends at most (0: no limit)
    // Firmware upgrade over endpoint 0.
    int upgradeBusy = 0;       // acknowledges with status 3 (busy)
    int upgradeWrongSeq = 0;   // acknowledges naming another sequence number
    int upgradeShortAck = 0;   // acknowledge reads that return too few bytes
    std::vector<uint32_t> upgradeProgress;  // progress reports to give, in order
};

// One upgrade packet as the camera received it.
struct UpgradePacket {
    uint32_t command;   // whole command word (top byte 0x06 on a resend)
    uint16_t seq;
    uint32_t checksum;
    uint32_t count;
    uint32_t length;    // bytes of the transfer, header included
};

// A stream transfer as the camera sees it (libusb transfer status values).
struct StreamTransfer {
    uint8_t* buffer = nullptr;
    int length = 0;
    int actual = 0;
    std::atomic<int> status{0};
};

struct CommandRecord {
    uint16_t commandId;
    uint16_t requestId;
    uint64_t address;
    uint32_t length;
};

class Camera : public std::enable_shared_from_this<Camera> {
public:
    explicit Camera(CameraConfig config);

    const CameraConfig& config() const { return m_config; }
    std::vector<uint8_t> DeviceDescriptorBytes() const;
    std::vector<uint8_t> ConfigDescriptorBytes() const;
    std::string Description() const { return m_descriptionText; }
    const std::vector<uint8_t>& DescriptionFile() const { return m_file; }

    // Test controls.
    Faults& faults() { return m_faults; }
    std::mutex& mutex() { return m_mutex; }
    void Unplug();
    void Replug();
    bool unplugged() const;
    void SetPayloadSize(uint32_t bytes);
    uint32_t ReadRegister(uint64_t address);
    void WriteRegister(uint64_t address, uint32_t value);
    std::vector<CommandRecord> Commands();
    int resets() const { return m_resets; }
    bool claimed() const { return m_claimed; }
    bool acquiring() const;
    uint32_t framesSent() const;
    // Block ids of the frames sent cut, long, without trailer or with a trailer telling of a fault.
    std::vector<uint64_t> AlteredFrames() const;
    std::vector<UpgradePacket> UpgradePackets();
    std::vector<uint8_t> UpgradeImage();  // the data of the accepted packets, in order
    // The image bytes of frame `blockId` as the camera sends them.
    static void FillImage(uint64_t blockId, uint8_t* out, size_t n);

    // Seam side.
    int Control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length);
    int BulkOut(uint8_t endpoint, const uint8_t* data, int length, int* transferred);
    int BulkIn(uint8_t endpoint, uint8_t* data, int length, int* transferred, unsigned timeoutMs);
    int StringAscii(uint8_t index, char* text, int length);
    int Claim();
    void Release();
    void Reset();
    void SubmitStream(StreamTransfer* t);
    bool CancelStream(StreamTransfer* t);
    int PumpStream();  // completes the stream transfers it can; how many
    void ClearHalt(uint8_t endpoint);
    void SetNotify(std::function<void()> notify) { m_notify = std::move(notify); }

private:
    struct Region {
        std::vector<uint8_t> bytes;
        bool writable;
    };
    Region* Find(uint64_t address, uint32_t length, uint64_t* offset);
    uint16_t Read(uint64_t address, uint32_t length, uint8_t* out);
    uint16_t Write(uint64_t address, const uint8_t* data, uint32_t length);
    void AfterWrite(uint64_t address);
    void UpdatePayload();
    void StorePayloadSize(uint32_t bytes);
    void HandleCommand(const uint8_t* data, int length);
    void Queue(std::vector<uint8_t> ack, unsigned delayMs = 0);
    unsigned AnswerDelay(uint16_t requestId);
    void BuildMemory();
    bool Streaming();
    void BuildFrame();
    void Complete(StreamTransfer* t, int status, const uint8_t* data, int n);
    int UpgradeWrite(const uint8_t* data, uint16_t length);
    int UpgradeRead(uint8_t request, uint8_t* data, uint16_t length);

    CameraConfig m_config;
    mutable std::mutex m_mutex;
    Faults m_faults;
    std::map<uint64_t, Region> m_regions;
    struct Ack {
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point due;  // readable from then on
    };
    std::deque<Ack> m_acks;
    std::vector<uint8_t> m_lastAck;
    std::vector<CommandRecord> m_commands;
    std::string m_descriptionText;
    std::vector<uint8_t> m_file;
    bool m_gone = false;
    bool m_claimed = false;
    bool m_acquiring = false;
    int m_resets = 0;
    std::function<void()> m_notify;
    std::deque<StreamTransfer*> m_streamQueue;
    std::vector<std::vector<uint8_t>> m_chunks;  // the frame being sent, one chunk per transfer
    size_t m_chunk = 0;
    uint64_t m_nextBlockId = 1;
    uint32_t m_framesSent = 0;
    std::vector<uint64_t> m_alteredFrames;
    std::vector<UpgradePacket> m_upgradePackets;
    std::vector<uint8_t> m_upgradeImage;
    uint16_t m_upgradeNextSeq = 0;
    uint16_t m_upgradeAckSeq = 0;
    uint32_t m_upgradeAckStatus = 0;
    bool m_upgradeTail = false;
    uint32_t m_upgradeProgress = 0;
    bool m_streamHalted = false;
    bool m_ctrlInHalted = false;
    bool m_ctrlOutHalted = false;
    std::vector<uint32_t> m_repeatKey;
};

// The simulated bus: the USB backend tests install in place of libusb.
class Bus final : public u3v::IUsbBackend {
public:
    Bus();
    ~Bus() override;
    std::shared_ptr<Camera> Add(CameraConfig config);
    void AddForeignDevice(uint16_t vendorId, uint16_t productId, uint8_t bus, uint8_t address);
    int contextRefs() const;

    int Init() override;
    void Exit() override;
    int GetDeviceList(std::vector<std::shared_ptr<u3v::IUsbDevice>>* devices) override;
    int HandleEvents(unsigned timeoutMs) override;
    int HandleEventsUntilDone(u3v::IUsbTransfer* transfer, unsigned timeoutMs) override;
    const char* ErrorName(int code) const override;

    void Notify();

private:
    int Pump();
    uint64_t EventSeq();

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Camera>> m_cameras;
    int m_refs = 0;
    std::mutex m_eventMutex;
    std::condition_variable m_event;
    uint64_t m_eventSeq = 0;
};

// Installs a simulated bus as the library's USB stack for one scope.
class ScopedBus {
public:
    ScopedBus();
    ~ScopedBus();
    ScopedBus(const ScopedBus&) = delete;
    ScopedBus& operator=(const ScopedBus&) = delete;
    Bus& operator*() { return m_bus; }
    Bus* operator->() { return &m_bus; }

private:
    Bus m_bus;
};

}  // namespace u3vsim
