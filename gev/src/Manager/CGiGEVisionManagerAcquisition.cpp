// CGiGEVisionManager, continued: acquisition start and stop, the frame call on
// both receive paths, the statistics, the packet-size probe, the event thread
// and the resend settings.
#include <GenApi/GenApi.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "AwaitAnswer.h"
#include "CGiGEVisionManager.h"
#include "CGigEVisionGVCP.h"
#include "CGigEVisionGVSP.h"
#include "CNetUdp.h"
#include "GevLog.h"
#include "GevResult.h"
#include "GvcpProtocol.h"
#include "GvspProtocol.h"
#include "NetInterfaces.h"

using namespace lmgev;
using lm::gvsp::_LM_FRAME_HEADER_STRU_;
using lm::gvsp::_LM_LOST_PACKET_INFO_;

namespace {
// The low and high bounds for a packet size read from the camera at start; kMaxPacketSize also
// sizes the buffer that receives the probe's test packet.
constexpr uint32_t kMinPacketSize = 64;
constexpr long kStopCheckSliceMs = 50;
constexpr uint32_t kMaxPacketSize = 10240;
constexpr uint32_t kDoNotFragment = 0x40000000;
constexpr uint32_t kFireTestPacket = 0x80000000;
// Added to the computed frame size at start, and also the amount by which a caller's buffer may
// fall short of the frame buffer in GetOneFrameTimeout.
constexpr uint32_t kFrameSlack = 2048;
constexpr uint64_t kMaxFrameBufferSize = 0x4000400;
constexpr uint32_t kJpegMinMaxLength = 0x200000;
// Subtracted from a packet size to get the payload handed to the receiver, and added back to a
// probe reply's length to get a packet size.
constexpr uint32_t kIpUdpHeader = 28;
constexpr uint32_t kDefaultPacketSize = 1500;
constexpr uint32_t kSavedPacketSize = 0x400005DC;
constexpr uint32_t kMaxNodeCount = 30;
constexpr uint32_t kProbeStep = 1024;
constexpr uint32_t kProbeReadUs = 200000;
constexpr uint32_t kEventReadUs = 100000;
// A driver frame carries this header in its last bytes, after the image data.
constexpr uint32_t kFrameHeaderSize = sizeof(_LM_FRAME_HEADER_STRU_);

// Maps an EventSelector symbolic name to the number passed to the event callback; a number of 0 is
// never produced, so 0 marks an unused event entry.
struct EventName {
    const char* name;
    uint32_t number;
};
constexpr EventName kEventNames[] = {{"ExposureEnd", 1}, {"FrameStartOvertrigger", 2},
                                     {"AcquisitionStartOvertrigger", 3}, {"FrameStart", 4},
                                     {"AcquisitionStart", 5}, {"EventOverrun", 6}};

// Takes bits 16 to 23 of the pixel format; for example 0x01080001 gives 8.
uint32_t BitsPerPixel(uint32_t format) { return (format >> 16) & 0xFF; }
}  // namespace

// ---- stream channel registers

uint32_t CGiGEVisionManager::ReadStreamReg(uint32_t address, uint32_t* value) {
    // Before the control channel exists, every register access fails with kErrCallOrder rather
    // than touching the camera.
    if (!m_pGvcp) return kErrCallOrder;
    return m_pGvcp->GVCP_ReadReg(address, value);
}

uint32_t CGiGEVisionManager::WriteStreamReg(uint32_t address, uint32_t value) {
    if (!m_pGvcp) return kErrCallOrder;
    return m_pGvcp->GVCP_WriteReg(address, value);
}

// ---- GenApi steps

uint32_t CGiGEVisionManager::GiGEVision_SetAcquisitionStart() {
    if (!m_pNodeMap) return kErrCallOrder;
    try {
        // TLParamsLocked is set before AcquisitionStart is executed. exchange(0) reads the port's
        // record and clears it in one step, so a refusal of the lock write is not carried into the
        // check after Execute.
        GenApi::CIntegerPtr locked = m_pNodeMap->_GetNode("TLParamsLocked");
        GenApi::CCommandPtr start = m_pNodeMap->_GetNode("AcquisitionStart");
        if (!locked.IsValid() || !start.IsValid()) {
            GEV_LOG(kLogError, "SetAcquisitionStart Execute Fails \r\n");
            return kErrGenICam;
        }
        // A refusal by the camera fails the start: the port does not report it
        // to the node map, so its record is looked at after each step.
        m_nPortWriteError = 0;
        locked->SetValue(1);
        uint32_t refused = m_nPortWriteError.exchange(0);
        // Execute runs only when the lock write was accepted; otherwise the refusal code itself is
        // returned.
        if (refused == kOk) {
            start->Execute();
            refused = m_nPortWriteError.exchange(0);
        }
        if (refused != kOk) {
            GEV_LOG(kLogError, "SetAcquisitionStart Execute Fails [%x]\r\n", refused);
            return refused;
        }
    } catch (const GenICam::GenericException& e) {
        GEV_LOG(kLogError, "SetAcquisitionStart Execute Fails %s\r\n", e.GetDescription());
        return kErrGenICam;
    } catch (...) {
        GEV_LOG(kLogError, "SetAcquisitionStart Execute Fails \r\n");
        return kErrGenICam;
    }
    return kOk;
}

// Undoes the start in reverse order: AcquisitionStop is executed, then TLParamsLocked is set back
// to 0.
uint32_t CGiGEVisionManager::GiGEVision_SetAcquisitionStop() {
    if (!m_pNodeMap) return kErrCallOrder;
    try {
        GenApi::CCommandPtr stop = m_pNodeMap->_GetNode("AcquisitionStop");
        GenApi::CIntegerPtr locked = m_pNodeMap->_GetNode("TLParamsLocked");
        if (!stop.IsValid() || !locked.IsValid()) {
            GEV_LOG(kLogError, "SetAcquisitionStop Execute Fails [%x]\r\n", kErrGenICam);
            return kErrGenICam;
        }
        // If Execute throws, the unlock is not reached and kErrGenICam is returned.
        stop->Execute();
        locked->SetValue(0);
    } catch (const GenICam::GenericException& e) {
        GEV_LOG(kLogError, "SetAcquisitionStop Execute Fails %s\r\n", e.GetDescription());
        return kErrGenICam;
    } catch (...) {
        GEV_LOG(kLogError, "SetAcquisitionStop Execute Fails\r\n");
        return kErrGenICam;
    }
    return kOk;
}

// ---- start and stop

uint32_t CGiGEVisionManager::GiGEVision_StartAcquisition() {
    // The receive thread reads the settings made here without a lock.
    if (m_bGrabbing) return kErrCallOrder;
    {
        // The counters are cleared under their lock, because GetNetTransInfo may read them from
        // another thread.
        std::lock_guard<std::mutex> s(m_xStats);
        m_stats = Statistics{};
    }
    // Its result is ignored, so a camera that is already streaming is stopped before the stream
    // registers below are rewritten.
    GiGEVision_SetAcquisitionStop();
    uint32_t scps = 0;
    uint32_t r = ReadStreamReg(gvcp::kRegStreamChannelPacketSize, &scps);
    if (r != kOk) return r;
    // Only the low 16 bits hold the size. A value outside 64 to 10240, such as 0, is replaced by
    // the probed size and written back with kDoNotFragment added.
    m_nPacketSize = scps & 0xFFFF;
    if (m_nPacketSize < kMinPacketSize || m_nPacketSize > kMaxPacketSize) {
        m_nPacketSize = m_nOptimalPacketSize;
        r = WriteStreamReg(gvcp::kRegStreamChannelPacketSize, kDoNotFragment + m_nPacketSize);
        if (r != kOk) return r;
    }
    // The do/while(false) block lets each failing step break to the shared cleanup after the
    // block, which logs the error and runs a full stop.
    do {
        r = WriteStreamReg(gvcp::kRegStreamChannelDestination, m_nStreamHostIp);
        if (r == kOk) r = WriteStreamReg(gvcp::kRegStreamChannelPort, m_nStreamHostPort);
        if (r != kOk) break;
        _LM_AOI_INFO_ aoi{};
        if ((r = GiGEVision_GetAOIInfo(&aoi)) != kOk) break;
        uint32_t format = 0;
        if ((r = GiGEVision_GetCurPixelFormat(&format)) != kOk) break;
        m_nWidth = aoi.nWidth;
        m_nHeight = aoi.nHeight;
        m_nPixelFormat = format;
        // 64-bit arithmetic: a large region must not wrap to a small buffer.
        uint64_t bytes = uint64_t(m_nWidth) * m_nHeight * BitsPerPixel(format) / 8 + kFrameSlack;
        if (bytes > kMaxFrameBufferSize) bytes = kMaxFrameBufferSize;
        const uint32_t frameSize = static_cast<uint32_t>(bytes);
        // When the mode cannot be read, the stream is treated as uncompressed.
        if (GiGEVision_GetCurCompressMode(&m_nCompressMode) != kOk) m_nCompressMode = kCompressOff;
        // What the camera is set to stream, never what the stream's first packets say:
        // blocks of another payload type are not its frames.
        if (m_pGvsp)
            m_pGvsp->SetStreamFormat(m_nCompressMode == kCompressJpeg2000 ? lm::gvsp::kPayloadJpeg2000
                                     : m_nCompressMode != kCompressOff    ? lm::gvsp::kPayloadJpeg
                                     : ChunkModeActive()                  ? lm::gvsp::kPayloadChunk
                                                                          : lm::gvsp::kPayloadImage,
                                     m_nPixelFormat);
        // The JPEG length limit is the pixel count, clamped to at least kJpegMinMaxLength and at
        // most kMaxFrameBufferSize. For example, 640 x 480 = 307200 is below the floor, so the
        // floor is used.
        const uint64_t jpeg = uint64_t(m_nWidth) * m_nHeight;
        if (m_pGvsp) m_pGvsp->SetJpgMaxLen(jpeg < kJpegMinMaxLength ? kJpegMinMaxLength
                                           : static_cast<uint32_t>(jpeg > kMaxFrameBufferSize ? kMaxFrameBufferSize : jpeg));
        // The buffer is replaced only when the size changes or no buffer exists, under
        // m_xDriverBuffer. aligned_alloc needs a size that is a multiple of the alignment, so the
        // size is rounded up, for example 1000 to 1024.
        if (frameSize != m_nFrameBufferSize || !m_pFrameBuffer) {
            std::lock_guard<std::mutex> b(m_xDriverBuffer);
            m_pFrameBuffer.reset(static_cast<uint8_t*>(std::aligned_alloc(32, (frameSize + 31) & ~31u)));
            m_nFrameBufferSize = m_pFrameBuffer ? frameSize : 0;
            if (!m_pFrameBuffer) {
                r = kErrResource;
                break;
            }
        }
        // The number of packets in a full frame. For example, 2075648 / (1500 - 28) = 1410, and
        // with m_nResendPercent at 10 that allows 141 resends.
        const uint32_t perFrame = m_nFrameBufferSize / (m_nPacketSize - kIpUdpHeader);
        const uint32_t maxResend = static_cast<uint32_t>(double(perFrame) * m_nResendPercent / 100.0);
        if (m_pGvsp) {
            // Resend is enabled in the receiver only on the socket path, but the lost-packet
            // callback is registered whenever resend is on.
            m_pGvsp->SetResendEnable(m_bResendOn && !m_bDriverPath, maxResend, m_nResendTimeout);
            if (m_bResendOn) m_pGvsp->RegisterLostPacketCb(&CGiGEVisionManager::LostPacketCallback, this);
        }
        // The driver path gets its settings as one record. A write shorter than the record fails
        // the start with LM_E_PRECONDITION.
        if (m_bDriverPath) {
            DriverStartRecord record{};
            record.nMagic = kDriverStartMagic;
            record.nDevIp = m_nDevIp;
            record.nHostPort = m_nStreamHostPort;
            record.nKind = kDriverStartKind;
            record.nPacketSize = m_nPacketSize;
            record.nFrameBufferSize = m_nFrameBufferSize;
            const int32_t written = m_driver.WriteStart(record);
            if (written < static_cast<int32_t>(sizeof(record))) {
                GEV_LOG(kLogError, "driver mode start failed! hostIP[%x], hostPort[%d], SCPS[%d], write[%x]\r\n",
                        m_nStreamHostIp, m_nStreamHostPort, m_nPacketSize, written);
                r = LM_E_PRECONDITION;
                break;
            }
        } else if (m_pGvsp) {
            // On the socket path the receiver gets its payload size, m_nImageNodeNum + 1 buffers
            // of the frame size, and the frame event. Only after that is it started.
            m_pGvsp->SetMaxPktDataSize(m_nPacketSize - kIpUdpHeader);
            m_pGvsp->SetBufferNode(m_nImageNodeNum + 1, m_nFrameBufferSize);
            CEventImpl* events[1] = {m_pFrameEvent.get()};
            m_pGvsp->SetEventHandles(events, 1);
            m_pGvsp->Start();
        }
        // Once set, this makes GiGEVision_GetOptimalPacketSize return its stored value instead of
        // probing again.
        m_bStartedOnce = true;
        m_bGrabbing = true;  // before the camera starts, so that no frame call is refused for it
        if ((r = GiGEVision_SetAcquisitionStart()) != kOk) break;
        return kOk;
    } while (false);
    GEV_LOG(kLogError, "start grab failed! errcode[%x]\r\n", r);
    // Any failure, including one after the receiver has started, goes through the full stop, so
    // the camera, its port register and the stream thread are all reset.
    GiGEVision_StopAcquisition();
    return r;
}

// Serialises teardown. Because the mutex is recursive, a thread that already holds it can call in
// again without deadlock.
uint32_t CGiGEVisionManager::GiGEVision_StopAcquisition() {
    std::lock_guard<std::recursive_mutex> t(m_xTeardown);
    return StopAcquisitionLocked();
}

uint32_t CGiGEVisionManager::StopAcquisitionLocked() {
    // The destination port is cleared only when the camera accepted the stop, and the 10 ms pause
    // follows only a successful port write.
    uint32_t r = GiGEVision_SetAcquisitionStop();
    if (r == kOk) {
        r = WriteStreamReg(gvcp::kRegStreamChannelPort, 0);
        if (r == kOk) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Grabbing is cleared before the event is set, so each woken waiter sees the stop and returns
    // kErrNoData.
    m_bGrabbing = false;
    if (m_pFrameEvent) m_pFrameEvent->Set();
    // The socket receiver is flagged to stop, a datagram is sent to the stream host port, and only
    // then is the thread joined.
    if (!m_bDriverPath && m_pGvsp) {
        m_pGvsp->SetStop();
        SendStop(m_nStreamHostIp, m_nStreamHostPort);
        m_pGvsp->StopThread();
    }
    if (m_pFrameEvent) m_pFrameEvent->Reset();
    std::lock_guard<std::mutex> s(m_xStats);
    // The counters are logged under the stats lock at error level on every stop, successful or
    // not.
    GEV_LOG(kLogError,
            "AppGetCount[%u], AppGetCountSucceed[%u], ExpectRecv[%lld], NetRecv[%u], ThrowAbnormalImage[%u], "
            "NetLostFrame[%u], ThrowInBufList[%u], LostPackets[%lld]\r\n",
            m_stats.appGetCount, m_stats.appGetCountSucceed, (long long)m_stats.expectRecv, m_stats.netRecv,
            m_stats.throwAbnormalImage, m_stats.netLostFrame, m_stats.throwInBufList,
            (long long)m_stats.lostPackets);
    return r;
}

// ---- frames

void CGiGEVisionManager::WaitFrameCallsDone() {
    while (m_nFrameCalls.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The frame is read straight into the caller's buffer when it can hold a whole frame; otherwise it
// is read into the internal buffer and copied. The lambda lets the read give up once grabbing
// stops.
uint32_t CGiGEVisionManager::FrameFromDriver(uint8_t* buffer, uint32_t size, _LM_FRAME_HEADER_STRU_* header,
                                             uint32_t* length, uint32_t* held) {
    const uint32_t frameSize = m_nFrameBufferSize;
    const bool direct = size >= frameSize;
    uint8_t* target = direct ? buffer : m_pFrameBuffer.get();
    if (!target) return kErrCallOrder;
    // A driver that never answers must not hold the caller past a stop or close.
    const int32_t n = m_driver.ReadFrame(target, frameSize, [this] { return m_bGrabbing.load(); });
    // A return of -2 is mapped to kErrNoData without counting. Any other negative result counts as
    // an abnormal image.
    if (n == -2) return kErrNoData;
    if (n < 0) {
        {
            std::lock_guard<std::mutex> s(m_xStats);
            ++m_stats.throwAbnormalImage;
        }
        GEV_LOG(kLogError, "LmGigEDriver_Readn error [%x]\r\n", n);
        return LM_E_FRAME_INCOMPLETE;
    }
    // A read no longer than the trailing header holds no image. For example, n = header size +
    // 1000 gives a length of 1000.
    if (static_cast<uint32_t>(n) <= kFrameHeaderSize) return kErrOther;
    std::memcpy(header, target + n - kFrameHeaderSize, kFrameHeaderSize);
    *length = n - kFrameHeaderSize;
    *held = *length;
    // At most size bytes are copied. held keeps the full length, while length is cut to what the
    // caller received.
    if (!direct) std::memcpy(buffer, target, *length < size ? *length : size);
    if (*length > size) *length = size;
    return kOk;
}

// A stop wakes the event and re-arms it once its stream thread is gone, so a
// waiter not scheduled in between would sleep its whole time-out: the wait
// runs in slices and ends as soon as grabbing has stopped.
bool CGiGEVisionManager::WaitFrameEvent(int32_t timeoutMs) {
    // A time-out of zero or less becomes zero, which means a single zero-length wait. For example,
    // 120 ms runs as slices of 50, 50 and 20 ms before returning false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (!m_bGrabbing) return false;
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        const long slice = left <= 0 ? 0 : (left < kStopCheckSliceMs ? left : kStopCheckSliceMs);
        // WaitImpl returning 0 means the event was signalled within the slice.
        if (m_pFrameEvent->WaitImpl(slice) == 0) return true;
        if (left <= slice) return false;
    }
}

uint32_t CGiGEVisionManager::GetOneFrameTimeout(uint8_t* buffer, uint32_t size, _LM_IMAGE_INFO_* info,
                                                int32_t timeoutMs) {
    // Counted here as well, for callers inside the library that reach the
    // manager without the export's guard.
    struct CallCount {
        // Enters the frame-call count on construction and leaves it on destruction, so every
        // return path leaves it balanced.
        CGiGEVisionManager& m;
        explicit CallCount(CGiGEVisionManager& manager) : m(manager) { m.EnterFrameCall(); }
        ~CallCount() { m.LeaveFrameCall(); }
    } counted(*this);
    // A buffer may be up to kFrameSlack bytes smaller than the frame buffer; for example, 2073600
    // is accepted for 2075648. The sum is 64-bit so a size near the maximum cannot wrap.
    if (!buffer || uint64_t(size) + kFrameSlack < m_nFrameBufferSize) {
        GEV_LOG(kLogInfo, "GetOneFrameTimeout param error! [%p], InSize[%u], OutSize[%u]\r\n", (void*)buffer, size,
                m_nFrameBufferSize);
        return LM_E_FRAMEBUF_SMALL;
    }
    {
        std::lock_guard<std::mutex> s(m_xStats);
        // Every valid call is counted here, before any wait; only frames that reach
        // UpdateFrameCount add to appGetCountSucceed.
        ++m_stats.appGetCount;
    }
    _LM_FRAME_HEADER_STRU_ header{};
    uint32_t length = 0;
    uint32_t held = 0;  // the bytes the frame holds, before the caller's buffer cut them
    if (m_bDriverPath) {
        if (!m_bGrabbing) return kErrNoData;
        const uint32_t r = FrameFromDriver(buffer, size, &header, &length, &held);
        if (r != kOk) return r;
    } else {
        if (!m_pGvsp || !m_pFrameEvent) return kErrNoData;
        // While this call waits, the next frame may be written straight into
        // the caller's buffer; on every way out the receiver lets go of it.
        struct Lend {
            lm::gvsp::CGigEVisionGVSP* gvsp;
            uint8_t* buffer;
            bool lent = false;
            ~Lend() { if (lent) gvsp->TakeBackBuffer(buffer); }
        } lend{m_pGvsp.get(), buffer};
        uint32_t any = 0;
        // When a frame is already queued, the event is re-armed and the frame is read at once
        // without lending the buffer. Only an empty queue lends the buffer and waits.
        m_pGvsp->GetRemainFrame(&any);
        bool signalled = true;
        if (any) {
            m_pFrameEvent->Reset();
        } else {
            lend.lent = m_pGvsp->LendBuffer(buffer, size);
            signalled = WaitFrameEvent(timeoutMs);
        }
        // A stop during the wait returns kErrNoData even if a frame arrived.
        if (!m_bGrabbing) return kErrNoData;
        // After a time-out the queue is checked once more, for a frame queued just as the wait
        // ended.
        if (!any && !signalled) {
            m_pGvsp->GetRemainFrame(&any);
            if (!any) return kErrNoData;
        }
        if (m_pGvsp->ReadOneFrame(buffer, size, &length, &header, &held) != kOk) return kErrNoData;
    }
    _LM_IMAGE_INFO_ described{};
    _LM_IMAGE_INFO_* out = info ? info : &described;  // the caller's reserved words stay as they were
    // The header's fields are written first; nFrameLen is then set to the length the caller
    // received.
    ConvertDriverInfo2Image(header, out);
    out->nFrameLen = length;
    // This runs before the abnormal check, so a frame thrown below still counts as succeeded in
    // the statistics.
    UpdateFrameCount(header);
    // A frame whose geometry, or whose own length, needs more bytes than it
    // holds is never handed out as good, whatever the throw-abnormal setting
    // and payload type: a caller sizes its conversion from that geometry, and
    // the bytes past what arrived are not the frame's. (A frame cut only by
    // the caller's buffer is the caller's to size.) Nor is a compressed frame
    // of a camera that streams uncompressed ones.
    const bool shortOfItsLength = header.frameLength > held;
    const bool notThisStream = out->nPixelType == lm::gvsp::kPixelTypeCompressed && m_nCompressMode == kCompressOff;
    const bool outruns = !lm::gvsp::FrameFits(out->nWidth, out->nHeight, out->nPixelType, out->nFrameLen) ||
                         shortOfItsLength || notThisStream;
    // Lost packets reject a frame only when throw-abnormal is on; an outrunning frame is rejected
    // always.
    if ((m_nThrowAbnormal && header.lostPackets != 0) || outruns) {
        {
            std::lock_guard<std::mutex> s(m_xStats);
            ++m_stats.throwAbnormalImage;
        }
        // The caller sees a zero length for a thrown frame. The internal copy used when info is
        // null is simply dropped.
        if (info) info->nFrameLen = 0;
        GEV_LOG(kLogError, m_bDriverPath ? "[driver]throw frame, Bid[%lld] lost packets[%u]\r\n"
                                         : "[socket]throw frame bid[%lld], lost packets[%u]\r\n",
                (long long)(uint64_t(header.blockIdHigh) << 32 | header.blockIdLow), header.lostPackets);
        return LM_E_FRAME_INCOMPLETE;
    }
    return kOk;
}

void CGiGEVisionManager::ConvertDriverInfo2Image(const _LM_FRAME_HEADER_STRU_& h, _LM_IMAGE_INFO_* info) const {
    // A zero width, height or pixel type in the header falls back to the value captured at start.
    info->nWidth = h.width ? h.width : m_nWidth;
    info->nHeight = h.height ? h.height : m_nHeight;
    info->nPixelType = h.pixelType ? h.pixelType : m_nPixelFormat;
    info->nFrameNum = h.blockIdLow;
    info->nTimeStampHigh = h.timestampHigh;
    info->nTimeStampLow = h.timestampLow;
    info->nTransport1 = h.transport1;
    info->nTransport2 = h.transport2;
    info->nDriver32 = h.driver32;
    info->nDriver36 = h.driver36;
    info->nGain = h.chunkInfo1Bits27;
    info->nShutterHigh = h.chunkInfo1Bits14;
    info->nShutterLow = h.chunkInfo1Bits0;
    // chunkInfo2 is divided by 1000; for example, 45250 gives 45.25.
    info->fTemperature = float(uint32_t(h.chunkInfo2)) / 1000.0f;
    info->fFrameCounter = float(h.chunkInfo3);
    info->nTriggerCounter = h.chunkInfo4;
    info->nRoi23 = h.chunkInfo8Bytes23;
    info->nRoi01 = h.chunkInfo8Bytes01;
    info->nRoiWord1 = h.chunkInfo8Word1;
    info->nChunk5 = h.chunkInfo5;
    info->nChunk6 = h.chunkInfo6;
    info->nIoByte3 = h.chunkInfo7Byte3;
    info->nIoByte2 = h.chunkInfo7Byte2;
    info->nChunk9A = h.chunkInfo9A;
    info->nChunk9B = h.chunkInfo9B;
}

// Blocks the camera sent since the first frame taken after a start: the
// receiver's frame count at that frame, then the distance between block ids,
// with the 16-bit id (which skips 0) unfolded across its wrap.
void CGiGEVisionManager::UpdateFrameCount(const _LM_FRAME_HEADER_STRU_& h) {
    std::lock_guard<std::mutex> lock(m_xStats);
    Statistics& s = m_stats;
    const uint64_t b = uint64_t(h.blockIdHigh) << 32 | h.blockIdLow;
    const uint32_t f = h.frameCount;
    const uint64_t last = s.lastBlockId;
    // The first frame seeds the expected count with the receiver's own count; for example,
    // frameCount 5 gives expectRecv 5.
    if (!s.anyFrame) {
        s.anyFrame = true;
        s.expectRecv = f;
    } else if (b > last) {
        // Block ids moving from 10 to 13 add 3 to the expected count. An equal id adds nothing.
        s.expectRecv += b - last;
    } else if (b < last && last <= 0xFFFF) {
        s.expectRecv += b + 0xFFFF - last;
    }
    s.netRecv = f;
    // Frames lost on the network are the expected count minus what the receiver counted, and never
    // below 0. They are logged only when the number changes.
    const uint32_t lost = s.expectRecv > f ? static_cast<uint32_t>(s.expectRecv - f) : 0;
    if (lost != s.netLostFrame) {
        GEV_LOG(kLogError,
                "Lost Frame From Net[%u], Total Frame Count[%u], NetCount[%u], CurBlock[%u], LastBlock[%u]\r\n", lost,
                static_cast<uint32_t>(s.expectRecv), f, static_cast<uint32_t>(b), static_cast<uint32_t>(last));
        s.netLostFrame = lost;
    }
    ++s.appGetCountSucceed;
    // Frames the receiver counted but the application never got, logged only when the number
    // changes.
    const uint32_t inList = f - s.appGetCountSucceed;
    if (inList != s.throwInBufList) {
        s.throwInBufList = inList;
        GEV_LOG(kLogError, "throw frame from list[%u], CurFrameNum[%lld], LastFrame[%lld]\r\n", inList, (long long)b,
                (long long)last);
    }
    s.lastBlockId = b;
    s.lostPackets += h.lostPackets;
}

// Accepts 1 to 30 nodes, and only while not grabbing. The receiver gets count + 1 buffers of the
// default size here; start sizes them again to the frame size.
uint32_t CGiGEVisionManager::SetImageNodeNum(uint32_t count) {
    if (m_bGrabbing) return kErrCallOrder;
    if (count < 1 || count > kMaxNodeCount) return kErrParameter;
    if (count == m_nImageNodeNum) return kOk;
    if (m_pGvsp) {
        // The new count is stored only when the receiver accepted it.
        const uint32_t r = m_pGvsp->SetBufferNode(count + 1, lm::gvsp::CGigEVisionGVSP::kDefaultNodeSize);
        if (r != kOk) return r;
    }
    m_nImageNodeNum = count;
    return kOk;
}

uint32_t CGiGEVisionManager::SetThrowAbnormalImage(int32_t on) {
    if (on != 0 && on != 1) return kErrParameter;
    // The setting is stored before the path checks, so GetOneFrameTimeout uses it even when the
    // call then returns kErrCallOrder.
    m_nThrowAbnormal = static_cast<uint32_t>(on);
    if (m_bDriverPath) return kErrCallOrder;
    if (!m_pGvsp) return kErrCallOrder;
    m_pGvsp->SetThrowAbnormalFrame(static_cast<uint32_t>(on));
    return kOk;
}

// ---- statistics and resend

uint32_t CGiGEVisionManager::GetNetTransInfo(_LM_GIGE_NETTRANS_INFO_* info) {
    if (!info) return kErrParameter;
    std::lock_guard<std::mutex> s(m_xStats);
    // The received size is estimated as frames counted times the frame buffer size, multiplied in
    // 64 bits, not as bytes actually received.
    info->nReceiveDataSize = uint64_t(m_stats.netRecv) * m_nFrameBufferSize;
    info->nLostPackets = m_stats.lostPackets;
    info->nNetLostFrame = m_stats.netLostFrame;
    return kOk;
}

// The settings take effect at the next start. Only the time-out is range-checked, to 1 to 1000 ms.
uint32_t CGiGEVisionManager::GiGEVision_SetResendEnable(bool on, uint32_t percent, uint32_t timeoutMs) {
    if (m_bGrabbing) return kErrCallOrder;
    if (!(m_nGvcpCapability & gvcp::kCapabilityPacketResend)) return kErrSupport;
    if (timeoutMs < 1 || timeoutMs > 1000) return kErrParameter;
    m_bResendOn = on;
    m_nResendPercent = percent;
    m_nResendTimeout = timeoutMs;
    return kOk;
}

// A static trampoline: manager is the pointer given at registration. The request form depends on
// the compress mode: uncompressed uses 32-bit packet ids, JPEG uses the V20 form, and any other
// mode sends no request.
void CGiGEVisionManager::LostPacketCallback(_LM_LOST_PACKET_INFO_* info, void* manager) {
    auto* self = static_cast<CGiGEVisionManager*>(manager);
    if (!self || !info || !self->m_pResendGvcp) return;
    const uint16_t channel = static_cast<uint16_t>(info->channel);
    if (self->m_nCompressMode == kCompressOff)
        self->m_pResendGvcp->GVCP_PacketResend(channel, static_cast<int64_t>(info->blockId),
                                               static_cast<int32_t>(info->firstPacketId),
                                               static_cast<int32_t>(info->lastPacketId));
    else if (self->m_nCompressMode == kCompressJpeg)
        self->m_pResendGvcp->GVCP_PacketResend_V20(channel, static_cast<int64_t>(info->blockId), info->firstPacketId,
                                                   info->lastPacketId);
}

// ---- packet-size probe

uint32_t CGiGEVisionManager::GiGEVision_GetOptimalPacketSize() {
    // The probe runs only while connected, not grabbing and never started; otherwise the stored
    // value is returned unchanged.
    if (!m_bConnected || m_bGrabbing || m_bStartedOnce) return m_nOptimalPacketSize;
    m_nOptimalPacketSize = GetOptimalPacketSize();
    return m_nOptimalPacketSize;
}

uint32_t CGiGEVisionManager::GetOptimalPacketSize() {
    if (!m_pGvcp || !m_pStreamNet) return kDefaultPacketSize;
    std::vector<uint8_t> buffer(kMaxPacketSize);
    const uint32_t mtu = GetLocalMtu(m_nHostIp, m_nDevIp);
    GEV_LOG(kLogInfo, "detect mtu [%d]!\r\n", mtu);
    uint32_t start;
    // Example: an MTU of 9000 gives (9004 & ~7) - 28 = 8972, capped to 8164. An MTU of 1500 gives
    // 1476, so the loop below never runs and the result is 1500.
    if (mtu < kMinPacketSize) start = kDefaultPacketSize;
    else if (mtu > kMaxPacketSize) start = 8164;
    else start = std::min<uint32_t>(((mtu + 4) & ~7u) - kIpUdpHeader, 8164);
    uint32_t result = 0;
    // The stream destination must point at this host so the test packet reaches the stream socket.
    // If it cannot be set, the default size is returned.
    if (WriteStreamReg(gvcp::kRegStreamChannelDestination, m_nStreamHostIp) != kOk ||
        WriteStreamReg(gvcp::kRegStreamChannelPort, m_nStreamHostPort) != kOk) {
        result = 0;
    } else {
        uint32_t saved = 0;
        // The packet-size register is restored after the probe; a failed restore also discards the
        // probed result.
        if (ReadStreamReg(gvcp::kRegStreamChannelPacketSize, &saved) != kOk) saved = kSavedPacketSize;
        // Only the camera's test packet tells the path's size: others may send to the port too.
        const uint16_t source = StreamSourcePort();
        uint32_t ip = 0;
        uint16_t port = 0;
        const auto read = FromSocketInUse(m_pStreamNet.get(), buffer.data(), static_cast<int32_t>(buffer.size()), &ip,
                                          &port);
        // Sizes step down by 1024: 8164, 7140, 6116, 5092, 4068, 3044, 2020. A size the camera
        // refuses to take is skipped.
        for (uint32_t s = start; s > kDefaultPacketSize; s -= kProbeStep) {
            if (WriteStreamReg(gvcp::kRegStreamChannelPacketSize, s | kFireTestPacket | kDoNotFragment) != kOk)
                continue;
            const int32_t n = AwaitAnswer(kProbeReadUs, read, [&](int32_t length) {
                // Only a datagram from the camera's IP, and from its source port when one is
                // known, is accepted as the reply.
                return length > 0 && ip == m_nDevIp && (source == 0 || port == source);
            });
            // Silence means the size did not get through, so the next smaller one is tried.
            if (n == CNetUdp::kReadSilent) continue;
            GEV_LOG(kLogError, "UDP_ReadnTimeout  [%d]!\r\n", n);
            // Any other return ends the probe. A positive length plus the 28 header bytes is the
            // result; for example, a payload of 8136 gives 8164.
            if (n > 0) result = static_cast<uint32_t>(n) + kIpUdpHeader;
            break;
        }
        if (WriteStreamReg(gvcp::kRegStreamChannelPacketSize, saved) != kOk) result = 0;
    }
    if (result == 0) result = kDefaultPacketSize;
    // The destination and port are cleared on every way out of the probe.
    WriteStreamReg(gvcp::kRegStreamChannelDestination, 0);
    WriteStreamReg(gvcp::kRegStreamChannelPort, 0);
    GEV_LOG(kLogError, "Optimal PacketSize  [%d]!\r\n", result);
    return result;
}

// The camera's stream source port, when it tells it (SCSP); 0 when not.
uint16_t CGiGEVisionManager::StreamSourcePort() {
    uint32_t capability = 0;
    uint32_t port = 0;
    if (ReadStreamReg(gvcp::kRegGvspCapability, &capability) != kOk ||
        !(capability & gvcp::kGvspCapabilitySourcePort) ||
        ReadStreamReg(gvcp::kRegStreamChannelSourcePort, &port) != kOk)
        return 0;
    return static_cast<uint16_t>(port & 0xFFFF);
}

// ---- events

uint32_t CGiGEVisionManager::GetUserdefinedIdByNodeName(const char* name, uint32_t* number) {
    // A linear, case-sensitive exact match against kEventNames; an unknown name gives kErrSupport.
    if (!name || !number) return kErrParameter;
    for (const EventName& e : kEventNames) {
        if (std::strcmp(name, e.name) == 0) {
            *number = e.number;
            return kOk;
        }
    }
    return kErrSupport;
}

uint32_t CGiGEVisionManager::RegisterEventCallBack(LmGevEventCallback callback, void* user) {
    if (!m_pNodeMap || !m_pNodeMap->_Ptr) return kErrCallOrder;
    // Callbacks can be registered only while the event thread runs.
    if (!m_bEventRunning) return kErrSupport;
    try {
        GenApi::CEnumerationPtr selector = m_pNodeMap->_GetNode("EventSelector");
        if (!selector.IsValid()) return kErrSupport;
        GenApi::StringList_t names;
        selector->GetSymbolics(names);
        // The table holds kMaxEvents entries; names beyond it are not registered.
        for (uint32_t i = 0; i < names.size() && i < kMaxEvents; ++i) {
            uint32_t number = 0;
            // A selector entry not found in kEventNames aborts the registration, leaving the
            // entries filled so far in place.
            if (GetUserdefinedIdByNodeName(names[i].c_str(), &number) != kOk) {
                GEV_LOG(kLogError, "Register Event failed, have no event\r\n");
                return kErrSupport;
            }
            GenApi::IEnumEntry* entry = selector->GetEntryByName(names[i]);
            // The id matched against incoming events is the enumeration entry's value, or 0 when
            // the entry is missing.
            m_events[i].eventId = entry ? static_cast<uint32_t>(entry->GetValue()) : 0;
            m_events[i].number = number;
            // The user pointer and callback are stored inside the loop, so a selector with no
            // entries leaves them unchanged.
            m_pEventUser = user;
            m_cbEvent = callback;
        }
    } catch (const GenICam::GenericException& e) {
        GEV_LOG(kLogError, "[InitGenICam]: [%s] \r\n", e.GetDescription());
        return kErrGenICam;
    } catch (...) {
        GEV_LOG(kLogError, "[InitGenICam]: other error \r\n");
        return kErrGenICam;
    }
    return kOk;
}

void CGiGEVisionManager::EVENTThreadProc() {
    if (!m_pGvsp) {
        GEV_LOG(kLogError, "m_pcGvspModule is NULL.\n");
        return;
    }
    GEV_LOG(kLogInfo, "event thread start...\r\n");
    uint8_t data[gvcp::kPacketSize];
    // Runs until m_bEventRunning is cleared. Each read waits up to 100 ms, and an empty read
    // sleeps 1 ms before the next.
    while (m_bEventRunning) {
        uint32_t ip = 0;
        uint16_t port = 0;
        const int32_t n = m_pEventNet->UDP_ReadnTimeout(data, sizeof(data), &ip, &port, kEventReadUs);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (static_cast<size_t>(n) < gvcp::kHeaderSize) continue;  // nothing to acknowledge
        uint8_t ack[gvcp::kEventAckSize];
        // The acknowledgement is built before the callbacks run and sent after them, so a packet
        // that reaches the callbacks is acknowledged once they return.
        gvcp::BuildEventAck(ack, data);
        // The callback is loaded once per packet, so a registration made while items are
        // dispatched takes effect from the next packet.
        if (LmGevEventCallback cb = m_cbEvent.load()) {
            const uint32_t items = gvcp::EventItemCount(data, static_cast<size_t>(n));
            for (uint32_t i = 0; i < items; ++i) {
                const uint16_t id = gvcp::EventIdOf(data, i);
                for (const EventEntry& e : m_events) {
                    // Entries whose number is 0 are unused; the first entry matching the id wins.
                    if (e.number != 0 && e.eventId == id) {
                        cb(e.number, m_pEventUser.load());
                        break;
                    }
                }
            }
        }
        // The acknowledgement goes to the device's own port when it is known, otherwise to the
        // standard GVCP port.
        const uint16_t to = static_cast<uint16_t>(m_stIpInfo.nDevPort ? m_stIpInfo.nDevPort : gvcp::kPort);
        const int32_t sent = m_pEventNet->UDP_Writen(ack, sizeof(ack), m_nDevIp, to);
        // Only a send that returned 0 is logged.
        if (sent == 0)
            GEV_LOG(kLogError, "event UDP_Writen pre send len[%d], IP[%x], Port[%d], return[%d]!\r\n",
                    (int)sizeof(ack), m_nDevIp, to, sent);
    }
    GEV_LOG(kLogError, "event thread stop\r\n");
}
