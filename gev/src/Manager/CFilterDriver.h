// The kernel filter driver's device node: one 40-byte start record per
// acquisition start, then one frame (image followed by its 284-byte header)
// per read. The driver tells its interface version through an ioctl; a node whose version lies
// outside the range this library speaks is not used. Tests replace the opener with one end of a
// SOCK_SEQPACKET pair and the version query with their own.
#ifndef LM_GEV_CFILTERDRIVER_H
#define LM_GEV_CFILTERDRIVER_H

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lmgev {

constexpr const char* kFilterDriverNode = "/dev/EthernetNetfilterDev";
constexpr uint32_t kFilterDriverVersion = 0x01040001;
constexpr uint32_t kFilterDriverVersionLast = 0x010400FF;
constexpr unsigned long kFilterDriverGetVersion = 0x80044501ul;  // _IOR('E', 1, uint32_t)
constexpr uint32_t kDriverStartMagic = 0x12345678;
constexpr uint16_t kDriverStartKind = 3;
constexpr size_t kDriverStartRecordSize = 40;

// Start record, host byte order.
struct DriverStartRecord {
    uint32_t nMagic;
    uint32_t nDevIp;
    uint16_t nHostPort;
    uint16_t nKind;
    uint32_t nPacketSize;
    uint32_t nFrameBufferSize;
    uint8_t chReserved[20];
};
static_assert(sizeof(DriverStartRecord) == kDriverStartRecordSize, "driver start record");

class CFilterDriver {
public:
    // Returns a descriptor or -1; the default opens kFilterDriverNode read-write.
    using Opener = std::function<int()>;
    static void SetOpener(Opener opener);  // empty restores the default
    // Returns the interface version the driver behind fd reports, 0 when it reports none;
    // the default asks with kFilterDriverGetVersion.
    using VersionQuery = std::function<uint32_t(int fd)>;
    static void SetVersionQuery(VersionQuery query);  // empty restores the default
    static bool VersionSupported(uint32_t version) {
        return version >= kFilterDriverVersion && version <= kFilterDriverVersionLast;
    }

    CFilterDriver() = default;
    ~CFilterDriver() { Close(); }
    CFilterDriver(const CFilterDriver&) = delete;
    CFilterDriver& operator=(const CFilterDriver&) = delete;

    // Opens the node and reads the driver's version; false (node closed again) when it does
    // not open or reports a version outside the supported range.
    bool Open();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    uint32_t Version() const { return m_version; }  // as reported at Open, 0 while closed
    int32_t WriteStart(const DriverStartRecord& record);
    // One frame; polls in slices of sliceMs while keepWaiting() holds, so that a
    // driver that never answers cannot hold a stop or a close. -2: gave up waiting.
    int32_t ReadFrame(void* buffer, uint32_t size, const std::function<bool()>& keepWaiting, int sliceMs = 100);

private:
    int m_fd = -1;
    uint32_t m_version = 0;
};

}  // namespace lmgev

#endif
