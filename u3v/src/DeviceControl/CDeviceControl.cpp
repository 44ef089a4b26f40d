/*
 * Drives a camera's GenCP control channel over the driver's control endpoints. ReadMem and
 * WriteMem cut each transfer into units no larger than the device's limits through InUnits. Each
 * unit is built into the command buffer and sent by Transact, which retries through Exchange and
 * uses up one request id; Exchange matches the acknowledge by request id and follows pending
 * acknowledges. ConnectDevice must follow Init: it reads the bootstrap registers, learns the unit
 * limits, fetches the description file, hands it to InitGenICam and starts a heartbeat thread that
 * polls a register and reports a loss through the exception callback. SetSIRMInfo programs the
 * stream-interface registers from the device's declared payload before streaming.
 */
#include "CDeviceControl.h"

#include <algorithm>

#include <chrono>
#include <cstring>

#include <libusb.h>

#include "../BasicComponent/DescriptionFile.h"
#include "../BasicComponent/U3vLog.h"
#include "../BasicComponent/U3vProtocol.h"
#include "../BasicComponent/U3vResult.h"
#include "../DriverLayer/CDriverLayer.h"

namespace u3v {
namespace {

// Both channel buffers are allocated with this alignment in Init.
constexpr size_t kBufferAlignment = 32;

// Unit sizes follow the device's limits, bounded by our buffers and the u16
// length fields, and kept to whole 32-bit registers.
uint32_t UnitData(uint32_t transferLength, uint32_t head, uint32_t fieldLimit) {
    if (transferLength > kChannelBufferSize)
        transferLength = kChannelBufferSize;
    uint32_t data = transferLength > head ? transferLength - head : 0;
    if (data > fieldLimit)
        data = fieldLimit;
    return data & ~3u;
}

}  // namespace

CDeviceControl::CDeviceControl() = default;

// Goes through Release, so the heartbeat thread is stopped before the object it reads through is
// gone.
CDeviceControl::~CDeviceControl() { Release(); }

// Must run before any register access: ReadMemUnit and WriteMemUnit return LM_E_CALLORDER while
// the driver or a buffer is missing. Both buffers hold kChannelBufferSize bytes, the most
// ReadTransferLimit lets a transfer length be.
uint32_t CDeviceControl::Init(CDriverLayer* driver) {
    if (!driver) {
        LM_U3V_LOG(1, "Init CDeviceControl failed! driver instance is null\r\n");
        return LM_E_PARAMETER;
    }
    m_driver = driver;
    if (!m_cmdBuf.Allocate(kChannelBufferSize, kBufferAlignment)) {
        LM_U3V_LOG(1, "malloc cmd buf failed!\r\n");
        return LM_E_RESOURCE;
    }
    if (!m_ackBuf.Allocate(kChannelBufferSize, kBufferAlignment)) {
        LM_U3V_LOG(1, "malloc ack buf failed!\r\n");
        return LM_E_RESOURCE;
    }
    return CreateNodeMap();
}

// The heartbeat is stopped first, since its thread reads through the buffers freed after it.
// Swapping with an empty vector releases the file's memory, not just its contents.
uint32_t CDeviceControl::Release() {
    StopHeartBeat();
    m_nodeMap.reset();
    m_cmdBuf.Reset();
    m_ackBuf.Reset();
    std::vector<uint8_t>().swap(m_file);
    return LM_OK;
}

// The heartbeat reads the slot on each failed poll, so a callback registered later still takes
// effect.
uint32_t CDeviceControl::RegisterExceptionCallBack(ExceptionCallback callback, void* user) {
    m_exceptionCallback.Set(callback, user);
    return LM_OK;
}

// Sends the command in the command buffer and waits for its own acknowledge. Acknowledges of
// other request ids (a camera's late answers to commands that gave up) are read past until the
// command's own comes or its time runs out; a pending acknowledge of this command extends that
// time by what it gives, a bounded number of times in a row. A halted endpoint is cleared, so
// that the next attempt, and every later command, finds it working.
uint32_t CDeviceControl::Exchange(uint32_t sendLength, uint16_t ackCommand, const char* unit,
                                  int* received, GenCpHeader* ack) {
    // Anything but the full length fails this attempt; Transact may send once more.
    const uint8_t out = m_driver->GetDeviceCrtlOutEndPoint();
    int sent = m_driver->WriteSync(out, m_cmdBuf.data(), sendLength, kGenCpTimeoutMs);
    if (sent != static_cast<int>(sendLength)) {
        if (sent == LIBUSB_ERROR_PIPE)
            m_driver->ClearHaltEP(out);
        LM_U3V_LOG(1, "[%s]: nLen != nSendLen nLen:[%d] nSendLen:[%u]\r\n", unit, sent, sendLength);
        return LM_E_USB_WRITE;
    }
    using Clock = std::chrono::steady_clock;
    const uint8_t in = m_driver->GetDeviceCrtlInEndPoint();
    // The deadline is fixed before the first read, so acknowledges of other ids that are read past
    // do not extend it; only a pending acknowledge of this command moves it.
    auto deadline = Clock::now() + std::chrono::milliseconds(kGenCpTimeoutMs);
    unsigned pending = 0;
    int got = LIBUSB_ERROR_TIMEOUT;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {  // (a time-out of 0 would wait for ever)
            got = LIBUSB_ERROR_TIMEOUT;
            break;
        }
        // Sized by the acknowledge transfer length, which ReadTransferLimit keeps within the
        // buffer's kChannelBufferSize.
        got = m_driver->ReadSync(in, m_ackBuf.data(), m_nMaxAckTransferLength,
                                 static_cast<unsigned>(left));
        if (got == LIBUSB_ERROR_PIPE)
            m_driver->ClearHaltEP(in);
        // Errors and time-outs (negative values) and anything shorter than a header end the wait;
        // ParseHeader below turns them into LM_E_USB_READ.
        if (got < static_cast<int>(kGenCpHeaderLength))
            break;
        const uint16_t id = GetU16(m_ackBuf.data() + 10);
        if (id != m_nRequestID) {
            LM_U3V_LOG(2, "[%s]: acknowledge of %s request [%u] read past, waiting for [%u]\r\n", unit,
                       IsStaleRequestId(id, m_nRequestID) ? "an earlier" : "another", id, m_nRequestID);
            continue;
        }
        uint16_t needMs = 0;
        // Not a pending acknowledge of this id means the final answer has come; it is checked
        // after the loop.
        if (!ParsePendingAck(m_ackBuf.data(), got, m_nRequestID, &needMs))
            break;
        // The count is never reset within one exchange, so with a limit of N the (N+1)th pending
        // acknowledge fails the command outright, with no further wait.
        if (++pending > kGenCpMaxPendingAcks) {
            LM_U3V_LOG(1, "[%s]: more than [%u] pending acknowledges in a row\r\n", unit,
                       kGenCpMaxPendingAcks);
            return LM_E_USB_READ;
        }
        LM_U3V_LOG(3, "[%s]: pending acknowledge, [%u] ms more\r\n", unit, needMs);
        // A pending acknowledge that names 0 ms gets the default time-out again.
        deadline = Clock::now() + std::chrono::milliseconds(needMs ? needMs : kGenCpTimeoutMs);
    }
    *received = got;
    // A negative result is passed as length 0, so ParseHeader fails instead of reading a wrapped
    // size.
    if (!ParseHeader(m_ackBuf.data(), got < 0 ? 0 : static_cast<size_t>(got), ack)) {
        LM_U3V_LOG(1, "[%s]: nLen < nPreMinRecvLen: nLen:[%d] nPreMinRecvLen:[%u]\r\n", unit, got,
                   kGenCpHeaderLength);
        return LM_E_USB_READ;
    }
    // Checked in order: prefix, then status, so a device error is returned as its own result
    // through GenCpStatusToResult rather than as a read failure, then command and request id.
    if (ack->prefix != kGenCpPrefix) {
        LM_U3V_LOG(1, "%s error: U3V_Control_Prefix != pRecvAck->prefix: U3V_Control_Prefix:[0x43563355] pRecvAck->prefix:[0x%x]\r\n",
                   unit, ack->prefix);
        return LM_E_USB_READ;
    }
    if (ack->flagsOrStatus != kGenCpStatusSuccess) {
        LM_U3V_LOG(1, "%s error: GENCP_SUCCESS != pRecvAck->ccd.ack.status_code: GENCP_SUCCESS:[0x0000] pRecvAck->ccd.ack.status_code:[0x%x]\r\n",
                   unit, ack->flagsOrStatus);
        return GenCpStatusToResult(ack->flagsOrStatus);
    }
    if (ack->commandId != ackCommand || ack->requestId != m_nRequestID) {
        LM_U3V_LOG(1, "%s error: ack command_id:[0x%x] request_id:[%u] expected:[0x%x] [%u]\r\n", unit,
                   ack->commandId, ack->requestId, ackCommand, m_nRequestID);
        return LM_E_USB_READ;
    }
    return LM_OK;
}

// Sends the command in the command buffer until an acknowledge passes Exchange and 'check'
// (given the bytes received and the header), at most twice with the same request id. The
// command's id is then used up either way: an answer that comes after the command gave up
// carries an id no later command waits for.
template <class Check>
uint32_t CDeviceControl::Transact(uint32_t sendLength, uint16_t ackCommand, const char* unit,
                                  Check check) {
    // rc starts as a failure so that the loop runs at least once.
    uint32_t rc = LM_E_USB_READ;
    for (unsigned attempt = 0; attempt < kGenCpAttempts && rc != LM_OK; ++attempt) {
        int got = 0;
        GenCpHeader ack;
        rc = Exchange(sendLength, ackCommand, unit, &got, &ack);
        if (rc == LM_OK)
            rc = check(got, ack);
    }
    // As a uint16_t the id wraps from 65535 back to 0.
    ++m_nRequestID;
    return rc;
}

// One GenCP read of n bytes. Called from ReadMem with the channel mutex held, which keeps the
// shared buffers and request id to one command at a time.
uint32_t CDeviceControl::ReadMemUnit(uint64_t address, uint32_t n, uint8_t* destination) {
    if (n > m_nMaxReadData)
        return LM_E_PARAMETER;
    if (!m_driver || !m_cmdBuf.data() || !m_ackBuf.data())
        return LM_E_CALLORDER;
    if (!destination)
        return LM_E_PARAMETER;
    // The cast to uint16_t keeps n once ConnectDevice has set the read limit, since UnitData caps
    // that limit at the length field's limit.
    const uint32_t sendLength = static_cast<uint32_t>(
        BuildReadMemCommand(m_cmdBuf.data(), m_nRequestID, address, static_cast<uint16_t>(n)));
    return Transact(sendLength, kGenCpReadMemAck, "ReadMemUnit", [&](int got, const GenCpHeader& ack) {
        // The acknowledge must carry exactly n data bytes and the transfer must hold them after
        // the header; otherwise the attempt fails and Transact may send again.
        if (got < static_cast<int>(n + kGenCpHeaderLength) || ack.length != n) {
            LM_U3V_LOG(1, "ReadMemUnit error: pRecvAck->ccd.ack.length != nReadLen pRecvAck->ccd.ack.length:[%d] nReadLen:[%u] nLen:[%d]\r\n",
                       ack.length, n, got);
            return LM_E_USB_READ;
        }
        std::memcpy(destination, m_ackBuf.data() + kGenCpHeaderLength, n);
        return LM_OK;
    });
}

// One GenCP write of n bytes, under the channel mutex that WriteMem's InUnits holds.
uint32_t CDeviceControl::WriteMemUnit(uint64_t address, const uint8_t* data, uint32_t n) {
    if (n > m_nMaxWriteData)
        return LM_E_PARAMETER;
    if (!m_driver || !m_cmdBuf.data())
        return LM_E_CALLORDER;
    if (!data)
        return LM_E_PARAMETER;
    const uint32_t sendLength = static_cast<uint32_t>(BuildWriteMemCommand(
        m_cmdBuf.data(), m_nRequestID, address, data, static_cast<uint16_t>(n)));
    if (!m_ackBuf.data())
        return LM_E_CALLORDER;
    return Transact(sendLength, kGenCpWriteMemAck, "WriteMemUnit", [&](int got, const GenCpHeader& ack) {
        // The acknowledge's data must be exactly the fixed write-acknowledge size, and all of it
        // received, before the count inside it is read.
        if (ack.length != kGenCpWriteMemAckScdLength ||
            got < static_cast<int>(kGenCpHeaderLength + kGenCpWriteMemAckScdLength)) {
            LM_U3V_LOG(1, "[WriteMemUnit]: pRecvAck->ccd.ack.length != sizeof(U3V_WRITEMEM_ACK_STRU) length:[%d]\r\n",
                       ack.length);
            return LM_E_USB_READ;
        }
        // The device reports how many bytes it took; any other count than n is a write failure
        // (LM_E_USB_WRITE), not a read failure.
        const uint16_t written = GetU16(m_ackBuf.data() + 14);
        if (written != n) {
            LM_U3V_LOG(1, "[WriteMemUnit]: pstAck->length != nWriteLen pstAck->length:[%d] nWriteLen:[%u] \r\n",
                       written, n);
            return LM_E_USB_WRITE;
        }
        return LM_OK;
    });
}

// Splits a transfer into units of at most 'unitLimit' bytes; each unit holds the channel.
template <class Unit>
uint32_t CDeviceControl::InUnits(uint32_t length, const uint32_t& unitLimit, Unit unit) {
    // A length of 0 sends nothing and returns LM_OK. E.g. length 10000 with a limit of 4096 runs
    // units of 4096, 4096 and 1808 bytes at offsets 0, 4096 and 8192.
    uint32_t done = 0;
    while (done < length) {
        uint32_t rc;
        {
            // The lock covers one unit only, so the heartbeat and other callers can put their
            // commands between the units of a long transfer, never inside one.
            std::lock_guard<CLMMutex> lock(m_channelMutex);
            // unitLimit refers to the member and is read under the lock, so a limit changed by
            // ReadTransferLimit takes effect from the next unit; 0 would never finish, so it is
            // refused.
            if (unitLimit == 0)
                return LM_E_CALLORDER;
            uint32_t n = length - done < unitLimit ? length - done : unitLimit;
            rc = unit(done, n);
            done += n;
        }
        if (rc != LM_OK)
            return rc;
    }
    return LM_OK;
}

// buffer must hold length bytes; on failure the units before the failed one have already been
// copied in.
uint32_t CDeviceControl::ReadMem(uint64_t address, uint32_t length, uint8_t* buffer) {
    if (!buffer)
        return LM_E_PARAMETER;
    return InUnits(length, m_nMaxReadData, [&](uint32_t done, uint32_t n) {
        return ReadMemUnit(address + done, n, buffer + done);
    });
}

uint32_t CDeviceControl::WriteMem(uint64_t address, const uint8_t* buffer, uint32_t length) {
    if (!buffer)
        return LM_E_PARAMETER;
    return InUnits(length, m_nMaxWriteData, [&](uint32_t done, uint32_t n) {
        return WriteMemUnit(address + done, buffer + done, n);
    });
}

// Four bytes read as one little-endian value; *value is written only on success.
uint32_t CDeviceControl::ReadU32(uint64_t address, uint32_t* value) {
    uint8_t b[4];
    uint32_t rc = ReadMem(address, 4, b);
    if (rc == LM_OK)
        *value = GetU32(b);
    return rc;
}

// Eight bytes read as one little-endian value, written to *value only on success.
uint32_t CDeviceControl::ReadU64(uint64_t address, uint64_t* value) {
    uint8_t b[8];
    uint32_t rc = ReadMem(address, 8, b);
    if (rc == LM_OK)
        *value = GetU64(b);
    return rc;
}

// The value goes out as four little-endian bytes in one WriteMem.
uint32_t CDeviceControl::WriteU32(uint64_t address, uint32_t value) {
    uint8_t b[4];
    PutU32(b, value);
    return WriteMem(address, b, 4);
}

// One of the two SBRM transfer lengths: the register, the room it must leave for data after the
// unit's header, and what is logged when it cannot be read or is too small.
struct CDeviceControl::TransferLimit {
    // Offset of the length register from the SBRM base.
    uint64_t offset;
    // Smallest transfer length accepted from the device.
    uint32_t minimum;
    // Header bytes of one unit, taken off before the data room is worked out.
    uint32_t head;
    // Cap on data bytes per unit, passed on to UnitData.
    uint32_t fieldLimit;
    const char* readError;
    const char* tooSmall;
};

// Reads one limit and derives both the transfer length and the unit's data room; neither output
// changes on failure.
uint32_t CDeviceControl::ReadTransferLimit(const TransferLimit& limit, uint32_t* transferLength,
                                           uint32_t* unitData) {
    uint32_t length = 0;
    uint32_t rc = ReadU32(m_sbrmBase + limit.offset, &length);
    if (rc != LM_OK) {
        LM_U3V_LOG(1, "%s", limit.readError);
        return rc;
    }
    // A unit must leave room for at least one register of data.
    const uint32_t data = UnitData(length, limit.head, limit.fieldLimit);
    // The minimum is checked on the device's own value, before any clamping to the buffer.
    if (length < limit.minimum || data == 0) {
        LM_U3V_LOG(1, "%s", limit.tooSmall);
        return LM_E_USB_DEVICE;
    }
    // Written under the channel mutex because InUnits reads the unit limits under it.
    std::lock_guard<CLMMutex> lock(m_channelMutex);
    *transferLength = length > kChannelBufferSize ? kChannelBufferSize : length;
    *unitData = data;
    return LM_OK;
}

// Each step needs the one before: the SBRM and SIRM bases come from earlier reads, and the
// transfer limits are learned before the larger reads so that those use the device's own unit
// sizes.
uint32_t CDeviceControl::ConnectDevice() {
    uint32_t rc;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    auto fail = [](uint32_t code, const char* text) {
        LM_U3V_LOG(1, "%s", text);
        return code;
    };
    // Set again only once the SIRM base has been read below.
    m_sirmKnown = false;
    // Read only to see that the device answers; the value is dropped, as are those of the
    // capability and the SIRM control, info, leader and trailer reads.
    if ((rc = ReadU32(kAbrmMaxDeviceResponseTime, &u32)) != LM_OK)
        return fail(rc, "get U3V_REG_MaxDeviceResponseTime error\r\n");
    if ((rc = ReadU64(kAbrmDeviceCapability, &u64)) != LM_OK)
        return fail(rc, "get U3V_REG_DeviceCapability error\r\n");
    if ((rc = ReadU64(kAbrmSbrmAddress, &m_sbrmBase)) != LM_OK)
        return fail(rc, "get U3V_REG_SBRM_Address error\r\n");

    // The command limit leaves room for a write command's header, the acknowledge limit for an
    // acknowledge's header.
    static const TransferLimit commands = {kSbrmMaxCmdTransferLength, kMinCmdTransferLength,
                                           kGenCpWriteMemCmdHeader, kMaxWriteUnitData,
                                           "get U3V_REG_SBRM_Address error\r\n",
                                           "[ConnectDevice] m_nMaxCmdTransferLength < U3V_MIN_WRITE_SIZE\r\n"};
    static const TransferLimit acknowledges = {kSbrmMaxAckTransferLength, kMinAckTransferLength,
                                               kGenCpHeaderLength, kMaxReadUnitData,
                                               "get U3V_DEFAULT_READ_SIZE error\r\n",
                                               "get U3V_DEFAULT_READ_SIZE error\r\n"};
    // The command limit sets the write unit data, then the acknowledge limit sets the read unit
    // data that every later ReadMem unit is cut to.
    if ((rc = ReadTransferLimit(commands, &m_nMaxCmdTransferLength, &m_nMaxWriteData)) != LM_OK)
        return rc;
    if ((rc = ReadTransferLimit(acknowledges, &m_nMaxAckTransferLength, &m_nMaxReadData)) != LM_OK)
        return rc;
    if ((rc = ReadU64(m_sbrmBase + kSbrmU3vcpCapability, &u64)) != LM_OK)
        return fail(rc, "get SBRM_offset_U3VCP_CapabilityReg error\r\n");
    if ((rc = ReadU64(m_sbrmBase + kSbrmSirmAddress, &m_sirmBase)) != LM_OK)
        return fail(rc, "get SBRM_offset_SIRM_Address error\r\n");
    m_sirmKnown = true;

    if ((rc = ReadU32(m_sirmBase + kSirmControl, &u32)) != LM_OK)
        return fail(rc, "get SIRM_offset_Control error\r\n");
    if ((rc = ReadU32(m_sirmBase + kSirmInfo, &u32)) != LM_OK)
        return fail(rc, "get SIRM_offset_Info error\r\n");
    if ((rc = ReadU32(m_sirmBase + kSirmRequiredLeaderSize, &u32)) != LM_OK)
        return fail(rc, "get SIRM_offset_Min_Leader_Size error\r\n");
    if ((rc = ReadU32(m_sirmBase + kSirmRequiredTrailerSize, &u32)) != LM_OK)
        return fail(rc, "get SIRM_offset_Min_Trailer_Size error\r\n");
    // Kept, though SetSIRMInfo later overwrites it with its own layout.
    if ((rc = ReadU32(m_sirmBase + kSirmPayloadTransferCount, &m_nPayloadTransferCount)) != LM_OK)
        return fail(rc, "get SIRM_offset_Payload_Transfer_Count error\r\n");

    uint64_t manifest = 0;
    if ((rc = ReadU64(kAbrmManifestTableAddress, &manifest)) != LM_OK)
        return fail(rc, "get U3V_REG_ManifestTableAddress error\r\n");
    uint64_t entries = 0;
    // The manifest begins with its entry count; the first entry follows it, and only that entry is
    // used.
    if ((rc = ReadU64(manifest, &entries)) != LM_OK)
        return fail(rc, "get Manifest_offset_EntryCount error\r\n");
    // No entries means no description file to fetch.
    if (entries == 0)
        return fail(LM_E_USB_DEVICE, "get Manifest_offset_EntryCount error\r\n");
    uint8_t entry[kManifestEntrySize];
    if ((rc = ReadMem(manifest + kManifestEntryCountSize, kManifestEntrySize, entry)) != LM_OK)
        return fail(rc, "get Manifest_offset_MTEntry0 error\r\n");
    const ManifestEntry file = ParseManifestEntry(entry);
    // The device's size is bounded before anything is allocated for it.
    if (file.size == 0 || file.size > kMaxDescriptionFileSize)
        return fail(LM_E_USB_DEVICE, "get Manifest_offset_MTEntry0 error\r\n");
    // The type decides later whether GetGenICamXML copies or unzips.
    m_fileType = file.fileType;
    // Stored a piece at a time: the buffer grows only as the file arrives.
    constexpr uint32_t kFilePiece = 1u << 20;
    std::vector<uint8_t> bytes;
    // E.g. a 2.5 MiB file is read in three pieces of 1 MiB, 1 MiB and 0.5 MiB, each ReadMem cut
    // again into units.
    for (uint32_t done = 0; done < file.size;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(file.size - done, kFilePiece));
        // An allocation failure is returned as LM_E_RESOURCE, not thrown out of the call.
        try {
            bytes.resize(static_cast<size_t>(done) + n);
        } catch (const std::bad_alloc&) {
            return fail(LM_E_RESOURCE, "get Manifest_offset_MTEntry0 error\r\n");
        }
        if ((rc = ReadMem(file.address + done, n, bytes.data() + done)) != LM_OK)
            return fail(rc, "get xml error\r\n");
        done += n;
    }
    // m_file changes only once the whole file has arrived, so a failed connect keeps the file of
    // an earlier one.
    m_file.swap(bytes);
    // The node map is built from the finished file, and the heartbeat starts last.
    if ((rc = InitGenICam(m_file.data(), static_cast<uint32_t>(m_file.size()))) != LM_OK)
        return fail(rc, "get xml error\r\n");
    if ((rc = StartHeartBeat()) != LM_OK)
        return fail(rc, "[StartHeartBeat] error\r\n");
    return LM_OK;
}

// The stream is stopped before the interface is switched off; if stopping fails, the disable write
// is skipped and that error is returned.
uint32_t CDeviceControl::DisConnectDevice() {
    uint32_t rc = LM_OK;
    if (m_acquisitionStarted)
        rc = StopAcquisition();
    // A connect that failed before the SIRM base was known leaves nothing to switch off: the
    // base of an earlier connect, or 0, would put the write on another register.
    if (rc == LM_OK && m_sirmKnown)
        rc = WriteU32(m_sirmBase + kSirmControl, kSirmControlDisable);
    m_sirmKnown = false;
    // The heartbeat stops even when the device no longer answers, and the node
    // map goes, so that the channel can connect again.
    StopHeartBeat();
    DropNodeMap();
    return rc;
}

// Doubles as a size query: with too small a buffer it writes the size needed and returns
// LM_E_BUFOVER, copying nothing. E.g. a 5000-byte file and size 4096 give *length 5000.
uint32_t CDeviceControl::CopyFile(uint8_t* buffer, uint32_t size, uint32_t* length) const {
    if (!length || !buffer)
        return LM_E_PARAMETER;
    const uint32_t n = static_cast<uint32_t>(m_file.size());
    if (size < n) {
        *length = n;
        return LM_E_BUFOVER;
    }
    std::memcpy(buffer, m_file.data(), n);
    *length = n;
    return LM_OK;
}

// Returns LM_E_CALLORDER until a connect has stored a file; only a zip description can be fetched
// as zip.
uint32_t CDeviceControl::GetGenICamZIP(uint8_t* buffer, uint32_t size, uint32_t* length) {
    if (m_file.empty())
        return LM_E_CALLORDER;
    if (m_fileType != kFileTypeZip)
        return LM_E_SUPPORT;
    return CopyFile(buffer, size, length);
}

uint32_t CDeviceControl::GetGenICamXML(uint8_t* buffer, uint32_t size, uint32_t* length) {
    if (m_file.empty())
        return LM_E_CALLORDER;
    // A zip description goes to GetXmlDataFromZipData to extract the XML into the caller's buffer.
    if (m_fileType == kFileTypeZip)
        return GetXmlDataFromZipData(m_file.data(), static_cast<uint32_t>(m_file.size()), buffer,
                                     size, length);
    if (m_fileType != kFileTypeXml)
        return LM_E_UNKNOW;
    return CopyFile(buffer, size, length);
}

// Does nothing while a heartbeat is running.
uint32_t CDeviceControl::StartHeartBeat() {
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(m_heartbeatMutex);
        // Joinable with the flag cleared means a thread that has returned after reporting a loss;
        // it is taken out here and joined outside the lock.
        if (m_heartbeat.joinable() && m_heartbeatRunning)
            return LM_OK;
        finished.swap(m_heartbeat);  // one that ended after reporting a loss
    }
    if (finished.joinable())
        finished.join();
    std::lock_guard<std::mutex> lock(m_heartbeatMutex);
    // Set before the thread starts, so its first test of the loop finds it running.
    m_heartbeatRunning = true;
    try {
        m_heartbeat = std::thread(&CDeviceControl::HeartBeatProcess, this);
    } catch (const std::system_error&) {
        m_heartbeatRunning = false;
        return LM_E_RESOURCE;
    }
    return LM_OK;
}

uint32_t CDeviceControl::StopHeartBeat() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_heartbeatMutex);
        m_heartbeatRunning = false;
        thread.swap(m_heartbeat);
    }
    // The notify wakes the thread out of its interval wait at once; the join is outside the lock,
    // which the thread needs in order to see the flag.
    m_heartbeatWake.notify_all();
    if (thread.joinable()) {
        // Joining its own thread would throw std::system_error, hence the detach.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();  // stopped from the exception callback: the thread ends on its own
        else
            thread.join();
    }
    return LM_OK;
}

// Each round reads the GenCP version register through ReadMem as a sign of life, taking turns with
// other commands on the channel mutex. The heartbeat mutex is held only to test the flag and to
// wait, never during the read.
void CDeviceControl::HeartBeatProcess() {
    std::unique_lock<std::mutex> lock(m_heartbeatMutex);
    while (m_heartbeatRunning) {
        lock.unlock();
        uint8_t version[4];
        const uint32_t rc = ReadMem(kAbrmGenCpVersion, sizeof version, version);
        // Without a registered callback a failed read is passed over and polling goes on.
        if (rc != LM_OK) {
            const auto [callback, user] = m_exceptionCallback.Get();
            if (callback) {
                LM_U3V_LOG(1, "[HeartBeat] device lost, code:[0x%x]\r\n", rc);
                {
                    std::lock_guard<std::mutex> state(m_heartbeatMutex);
                    // Cleared before the callback, so StartHeartBeat or StopHeartBeat called
                    // inside it finds the thread ended.
                    m_heartbeatRunning = false;
                }
                callback(kExceptionDeviceLost, user);
                return;  // nothing of this object is touched after the callback
            }
        }
        lock.lock();
        // Waits one interval or until StopHeartBeat notifies; the predicate sends a spurious wake
        // back to waiting.
        m_heartbeatWake.wait_for(lock, std::chrono::milliseconds(m_heartbeatIntervalMs),
                                 [this] { return !m_heartbeatRunning; });
    }
}

// Hooks for the node map's register access: user carries the CDeviceControl, and the access's
// result code is dropped.
void CDeviceControl::VirtualReadMemCB(uint64_t address, uint32_t length, uint8_t* buffer,
                                      void* user) {
    if (user)
        static_cast<CDeviceControl*>(user)->ReadMem(address, length, buffer);
}

// Length and buffer are swapped to match WriteMem's argument order.
void CDeviceControl::VirtualWriteMemCB(uint64_t address, uint32_t length, uint8_t* buffer,
                                       void* user) {
    if (user)
        static_cast<CDeviceControl*>(user)->WriteMem(address, buffer, length);
}

// ---- stream interface ----------------------------------------------------

uint32_t CDeviceControl::SetSIRMInfo() {
    // The interface is switched off before its registers are rewritten below, skipping the write
    // when control already reads as disabled.
    uint32_t rc;
    uint32_t info = 0;
    if ((rc = ReadU32(m_sirmBase + kSirmInfo, &info)) != LM_OK)
        return rc;
    uint32_t control = 0;
    if ((rc = ReadU32(m_sirmBase + kSirmControl, &control)) != LM_OK)
        return rc;
    if (control != kSirmControlDisable &&
        (rc = WriteU32(m_sirmBase + kSirmControl, kSirmControlDisable)) != LM_OK)
        return rc;
    uint64_t payload = 0;
    if ((rc = ReadU64(m_sirmBase + kSirmRequiredPayloadSize, &payload)) != LM_OK)
        return rc;
    // What the camera declares is bounded before the stream's buffers are sized from it.
    const unsigned alignmentLog2 = info >> kSirmAlignmentShift;
    if (alignmentLog2 > kMaxPayloadAlignmentLog2) {
        LM_U3V_LOG(1, "[SetSIRMInfo] payload alignment [2^%u] beyond [2^%u]\r\n", alignmentLog2,
                   kMaxPayloadAlignmentLog2);
        return LM_E_RESOURCE;
    }
    m_nPayloadAlignment = AlignmentFromSiInfo(info);
    // Checked before m_nRequiredPayloadSize changes, so a rejected size leaves the old one.
    if (payload > kMaxRequiredPayloadSize) {
        LM_U3V_LOG(1, "[SetSIRMInfo] required payload size [%llu] beyond [%llu]\r\n",
                   static_cast<unsigned long long>(payload), static_cast<unsigned long long>(kMaxRequiredPayloadSize));
        return LM_E_RESOURCE;
    }
    m_nRequiredPayloadSize = static_cast<uint32_t>(payload);
    // The transfer size is this object's own and is written before the layout is computed from it.
    if ((rc = WriteU32(m_sirmBase + kSirmPayloadTransferSize, m_nPayloadTransferSize)) != LM_OK)
        return rc;
    const TransferLayout layout =
        ComputeTransferLayout(m_nRequiredPayloadSize, m_nPayloadTransferSize, m_nPayloadAlignment);
    // Each cached value is stored before its register write, so GetStreamConfig reports what was
    // sent; the second final transfer is always 0, here and there.
    m_nPayloadTransferCount = layout.count;
    if ((rc = WriteU32(m_sirmBase + kSirmPayloadTransferCount, layout.count)) != LM_OK)
        return rc;
    m_nPayloadFinalTransfer1Size = layout.final1;
    if ((rc = WriteU32(m_sirmBase + kSirmPayloadFinalTransfer1Size, layout.final1)) != LM_OK)
        return rc;
    if ((rc = WriteU32(m_sirmBase + kSirmPayloadFinalTransfer2Size, 0)) != LM_OK)
        return rc;
    if ((rc = WriteU32(m_sirmBase + kSirmMaxLeaderSize, m_nMaxLeaderSize)) != LM_OK)
        return rc;
    return WriteU32(m_sirmBase + kSirmMaxTrailerSize, m_nMaxTrailerSize);
}

// The interface is enabled only if every register write in SetSIRMInfo succeeded.
uint32_t CDeviceControl::AcquisitionConfig() {
    uint32_t rc = SetSIRMInfo();
    if (rc != LM_OK)
        return rc;
    rc = WriteU32(m_sirmBase + kSirmControl, kSirmControlEnable);
    if (rc != LM_OK)
        LM_U3V_LOG(1, "set SI 1 fail, error code:[%x]\r\n", rc);
    return rc;
}

// Reports what SetSIRMInfo last programmed, or the defaults before it has run.
uint32_t CDeviceControl::GetStreamConfig(_U3V_STREAM_CONFIG_T* config) const {
    if (!config)
        return LM_E_PARAMETER;
    config->nRequiredPayloadSize = m_nRequiredPayloadSize;
    config->nPayloadTransferSize = m_nPayloadTransferSize;
    config->nPayloadTransferCount = m_nPayloadTransferCount;
    config->nPayloadFinalTransfer1Size = m_nPayloadFinalTransfer1Size;
    config->nPayloadFinalTransfer2Size = 0;
    config->nMaxLeaderSize = m_nMaxLeaderSize;
    config->nMaxTrailerSize = m_nMaxTrailerSize;
    return LM_OK;
}

// Only enables the interface, reusing the registers SetSIRMInfo already programmed.
uint32_t CDeviceControl::SetSIControl() {
    uint32_t rc = WriteU32(m_sirmBase + kSirmControl, kSirmControlEnable);
    if (rc != LM_OK)
        LM_U3V_LOG(1, "set SI 1 fail111, error code:[%x]\r\n", rc);
    return rc;
}

}  // namespace u3v
