// The kernel filter driver's device node: one 40-byte start record per
// acquisition start, then one frame (image followed by its 284-byte header)
// per read. Tests replace the opener with one end of a SOCK_SEQPACKET pair.
#ifndef LM_GEV_CFILTERDRIVER_H
#define LM_GEV_CFILTERDRIVER_H

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lmgev {

constexpr const char* kFilterDriverNode = "/dev/EthernetNetfilterDev";
constexpr uint32_t kFilterDriverVersion = 0x01040001;
constexpr uint32_t kFilterDriverVersionLast = 0x010400FF;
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

    CFilterDriver() = default;
    ~CFilterDriver() { Close(); }
    CFilterDriver(const CFilterDriver&) = delete;
    CFilterDriver& operator=(const CFilterDriver&) = delete;

    bool Open();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int32_t WriteStart(const DriverStartRecord& record);
    // One frame; polls in slices of sliceMs while keepWaiting() holds, so that a
    // driver that never answers cannot hold a stop or a close. -2: gave up waiting.
    int32_t ReadFrame(void* buffer, uint32_t size, const std::function<bool()>& keepWaiting, int sliceMs = 100);

private:
    int m_fd = -1;
};

}  // namespace lmgev

#endif
