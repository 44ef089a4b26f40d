#include "CStreamProcess.h"

#include <libusb.h>

#include <chrono>
#include <cstring>

#include "../BasicComponent/U3vLog.h"
#include "../BasicComponent/U3vResult.h"
#include "../DeviceControl/CDeviceControl.h"
#include "../DriverLayer/CDriverLayer.h"

namespace u3v {
namespace {

constexpr uint32_t kFrameNodeSize = 0x100000;
constexpr uint32_t kFrameInfoSize = sizeof(U3V_FRAME_INFO_T);
constexpr uint32_t kDefaultTransferNodeSize = 0x400800;
constexpr size_t kTransferBufferAlignment = 64;
constexpr unsigned kSubmitRetries = 100;
constexpr auto kSubmitRetryPause = std::chrono::milliseconds(2);
constexpr unsigned kTransferPollMs = 1000;
constexpr uint32_t kMaxClearsInARow = 2;  // the next stall after this many ends the stream
constexpr auto kErrorFramePause = std::chrono::milliseconds(1);

std::unique_ptr<CBufCtrl> MakeRing(uint32_t nodes, uint32_t mainSize, uint32_t sideSize,
                                   uint32_t* rc) {
    std::unique_ptr<CBufCtrl> ring(new (std::nothrow) CBufCtrl);
    if (!ring) {
        *rc = LM_E_RESOURCE;
        return nullptr;
    }
    *rc = ring->Init(nodes, mainSize, sideSize);
    if (*rc != LM_OK)
        return nullptr;
    return ring;
}

// Copies the oldest frame of a ring and its info out; a frame too large for the buffer stays in
// the ring and earns 'tooSmall'.
uint32_t TakeFrame(CBufCtrl& ring, uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info,
                   uint32_t tooSmall) {
    DATA_NODE* node = ring.GetDataNode();
    if (!node)
        return LM_E_NODATA;
    if (!info || !buffer)
        return LM_E_PARAMETER;
    std::memcpy(info, node->pSideBuf, kFrameInfoSize);
    if (node->nMainLen > size)
        return tooSmall;
    std::memcpy(buffer, node->pMainBuf, node->nMainLen);
    ring.CommitRead();
    return LM_OK;
}

// Which submission failed, as the log names it: leader, payload, final 1, final 2, trailer.
int SlotKind(uint32_t slot, uint32_t slots, const _U3V_STREAM_CONFIG_T& c) {
    if (slot == 0)
        return 1;
    if (slot + 1 == slots)
        return 5;
    if (slot <= c.nPayloadTransferCount)
        return 2;
    if (slot == c.nPayloadTransferCount + 1 && c.nPayloadFinalTransfer1Size)
        return 3;
    return 4;
}

}  // namespace

CStreamProcess::CStreamProcess() = default;

CStreamProcess::~CStreamProcess() { Release(); }

uint32_t CStreamProcess::Init(CDriverLayer* driver, CDeviceControl* control) {
    if (!driver)
        return LM_E_PARAMETER;
    m_driver = driver;
    m_control = control;
    uint32_t rc = LM_OK;
    auto frames = MakeRing(1, kFrameNodeSize, kFrameInfoSize, &rc);
    if (!frames)
        return rc;
    auto copies = MakeRing(1, kFrameNodeSize, kFrameInfoSize, &rc);
    if (!copies)
        return rc;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        m_frameRing = std::move(frames);
        m_copyRing = std::move(copies);
    }
    m_imageNodeNum = 1;
    for (TransferNode& node : m_nodes)
        if (!node.buffer.Allocate(kDefaultTransferNodeSize, kTransferBufferAlignment))
            return LM_E_RESOURCE;
    m_nodeSize = kDefaultTransferNodeSize;
    return LM_OK;
}

uint32_t CStreamProcess::Release() {
    m_running = false;
    for (TransferNode& node : m_nodes)
        CancelNode(node);
    JoinThreads();
    ReleaseAsyncMode();
    std::lock_guard<std::mutex> lock(m_streamMutex);
    m_frameRing.reset();
    m_copyRing.reset();
    return LM_OK;
}

// ---- registrations ----------------------------------------------------------

uint32_t CStreamProcess::RegisterExceptionCallBack(StreamExceptionCallback callback, void* user) {
    m_exceptionCallback.Set(callback, user);
    return LM_OK;
}

uint32_t CStreamProcess::RegisterImageCallBack(ImageCallback callback, void* user) {
    m_imageCallback.Set(callback, user);
    return LM_OK;
}

uint32_t CStreamProcess::RegisterImageCompleteCallback(UserCallback callback, void* user) {
    m_imageCompleteCallback.Set(callback, user);
    return LM_OK;
}

uint32_t CStreamProcess::RegisterCopyCompleteCallback(UserCallback callback, void* user) {
    m_copyCompleteCallback.Set(callback, user);
    return LM_OK;
}

uint32_t CStreamProcess::RegisterRecieveBuffer(uint8_t* buffer, uint32_t size,
                                               U3V_FRAME_INFO_T* info) {
    m_recvBuffer.Set(buffer, size, info);
    return LM_OK;
}

uint32_t CStreamProcess::RegisterCopyBuffer(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info) {
    m_copyBuffer.Set(buffer, size, info);
    return LM_OK;
}

uint32_t CStreamProcess::SetDataCopyEnable(uint32_t enable) {
    m_dataCopyEnable = enable;
    return LM_OK;
}

void CStreamProcess::RaiseException(uint32_t code) {
    const auto [callback, user] = m_exceptionCallback.Get();
    if (callback)
        callback(code, user);
}

// ---- configuration ------------------------------------------------------------

uint32_t CStreamProcess::SetImageNodeNum(uint32_t count) {
    if (m_running)
        return LM_E_CALLORDER;
    if (count < 1 || count > kMaxImageNodes)
        return LM_E_PARAMETER;
    std::lock_guard<std::mutex> lock(m_streamMutex);
    if (count == m_imageNodeNum && m_frameRing)
        return LM_OK;
    m_frameRing.reset();
    uint32_t rc = LM_OK;
    m_frameRing = MakeRing(count, kFrameNodeSize, kFrameInfoSize, &rc);
    if (!m_frameRing) {
        m_imageNodeNum = 0;
        return LM_E_RESOURCE;
    }
    m_imageNodeNum = count;
    LM_U3V_LOG(3, "set image node [%u]\r\n", count);
    return LM_OK;
}

uint32_t CStreamProcess::SetStreamConfig(const _U3V_STREAM_CONFIG_T* config) {
    if (!config)
        return LM_E_PARAMETER;
    if (m_running)
        return LM_E_CALLORDER;
    const FrameLayout layout(*config);
    if (!layout.Valid()) {
        // Transfers the image could overrun, or sizes we cannot lay out.
        LM_U3V_LOG(1, "[SetStreamConfig] unusable stream configuration payload[%u] size[%u] count[%u] final1[%u] final2[%u]\r\n",
                   config->nRequiredPayloadSize, config->nPayloadTransferSize,
                   config->nPayloadTransferCount, config->nPayloadFinalTransfer1Size,
                   config->nPayloadFinalTransfer2Size);
        return LM_E_PARAMETER;
    }
    ReleaseAsyncMode();
    m_config = *config;
    const uint32_t slots = layout.SlotCount();
    m_slotOffset.resize(slots);
    m_slotSize.resize(slots);
    uint32_t at = 0;
    for (uint32_t i = 0; i < slots; ++i) {
        m_slotOffset[i] = at;
        m_slotSize[i] = layout.SlotSize(i);
        at += m_slotSize[i];
    }
    const uint32_t needed = layout.TotalSize();
    if (needed > m_nodeSize) {
        m_nodeSize = 0;
        for (TransferNode& node : m_nodes)
            if (!node.buffer.Allocate(needed, kTransferBufferAlignment))
                return LM_E_RESOURCE;
        m_nodeSize = needed;
    }
    return InitAsyncMode();
}

// Allocates every node's transfers; none is submitted yet.
uint32_t CStreamProcess::InitAsyncMode() {
    const uint8_t endpoint = m_driver->GetStreamEndPoint();
    for (TransferNode& node : m_nodes) {
        node.transfers.resize(m_slotSize.size());
        node.actual.assign(m_slotSize.size(), -1);
        node.next = 0;
        node.failed = false;
        for (auto& transfer : node.transfers) {
            if (transfer)
                continue;
            if (m_driver->BulkSetupAsync(&transfer, endpoint) != LM_OK) {
                ReleaseAsyncMode();
                return LM_E_RESOURCE;
            }
        }
    }
    return LM_OK;
}

void CStreamProcess::CancelNode(TransferNode& node) {
    for (auto& transfer : node.transfers)
        if (transfer)
            m_driver->CancelAsync(transfer.get());
}

// Cancels the node's transfers and waits until the USB stack has handed each
// back, so that its buffer may be written again or freed.
void CStreamProcess::CancelAndReap(TransferNode& node) {
    for (auto& transfer : node.transfers) {
        if (!transfer)
            continue;
        m_driver->CancelAsync(transfer.get());
        for (int round = 0; round < 30 && transfer->Status() == kTransferPending; ++round)
            m_driver->ReadAsync(transfer.get(), 100);
    }
}

// Frees every transfer. A transfer the USB stack does not give back keeps its
// buffer alive for good: a leak is better than the stack writing into freed memory.
void CStreamProcess::ReleaseAsyncMode() {
    for (TransferNode& node : m_nodes) {
        bool held = false;
        for (auto& transfer : node.transfers) {
            if (!transfer)
                continue;
            m_driver->FreeAsync(&transfer);
            if (transfer) {
                held = true;
                (void)transfer.release();
            }
        }
        node.transfers.clear();
        node.actual.clear();
        node.next = 0;
        node.failed = false;
        if (held) {
            LM_U3V_LOG(1, "[ReleaseAsyncMode] transfer still held by the USB stack, buffer kept\r\n");
            (void)node.buffer.Detach();
            m_nodeSize = 0;
        }
    }
}

// ---- start and stop -----------------------------------------------------------

uint32_t CStreamProcess::Start() {
    if (m_running)
        return LM_OK;
    JoinThreads();  // a receive thread that ended on its own
    m_frameWaits = 0;
    m_framesHandedOut = 0;
    m_framesStored = 0;
    m_nClearHaltCount = 0;
    m_roundRobin = 0;
    m_stopStream = false;
    m_running = true;
    m_receiving = true;
    try {
        m_recvThread = std::thread(&CStreamProcess::RecvThreadProcess, this);
        m_eventThread = std::thread(&CStreamProcess::LibusbEventRecvThreadProcess, this);
    } catch (const std::system_error&) {
        m_running = false;
        for (TransferNode& node : m_nodes)
            CancelNode(node);
        JoinThreads();
        return LM_E_RESOURCE;
    }
    return LM_OK;
}

void CStreamProcess::JoinThreads() {
    for (std::thread* t : {&m_recvThread, &m_eventThread}) {
        if (!t->joinable())
            continue;
        if (t->get_id() == std::this_thread::get_id())
            t->detach();  // stopped from the exception callback: the thread ends by itself
        else
            t->join();
    }
}

void CStreamProcess::DropFrames(CBufCtrl* ring) {
    if (!ring)
        return;
    while (ring->GetDataNode())
        ring->CommitRead();
}

uint32_t CStreamProcess::Stop() {
    // Running off first, so the receive thread submits nothing after the cancel.
    m_running = false;
    for (TransferNode& node : m_nodes)
        CancelNode(node);
    JoinThreads();
    ReleaseAsyncMode();
    m_frameEvent.Reset();
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        DropFrames(m_frameRing.get());
        DropFrames(m_copyRing.get());
        m_roundRobin = 0;
        m_lastFrameNum = 0;
    }
    LM_U3V_LOG(1, "getfcnt [%u], getfcntsucceed[%u], totalRecv[%u] \r\n", m_frameWaits.load(),
               m_framesHandedOut.load(), m_framesStored.load());
    return LM_OK;
}

void CStreamProcess::LibusbEventRecvThreadProcess() {
    IUsbBackend& usb = UsbBackend();
    while (m_running) {
        int rc = usb.HandleEvents(kTransferPollMs);
        if (rc != 0)
            LM_U3V_LOG(1, "[libusb_handle_events] errcode:[%d] [%s]\r\n", rc, usb.ErrorName(rc));
    }
}

// ---- receiving -------------------------------------------------------------------

// Submits one transfer, trying again a while if the USB stack refuses it.
int CStreamProcess::Submit(IUsbTransfer* transfer, uint8_t* buffer, uint32_t length) {
    int rc = m_driver->SubmitAsyncReadReq(transfer, buffer, length);
    for (unsigned retry = 0; rc != 0 && retry < kSubmitRetries && m_running; ++retry) {
        std::this_thread::sleep_for(kSubmitRetryPause);
        rc = m_driver->SubmitAsyncReadReq(transfer, buffer, length);
    }
    return rc;
}

// Submits the node's transfers from slot 'from' on; the slots before it hold what they hold.
uint32_t CStreamProcess::SubmitReadAsync(TransferNode& node, uint32_t from) {
    const uint32_t slots = static_cast<uint32_t>(node.transfers.size());
    node.next = from;
    node.failed = false;
    for (uint32_t i = from; i < slots; ++i) {
        node.actual[i] = -1;
        if (Submit(node.transfers[i].get(), node.buffer.data() + m_slotOffset[i], m_slotSize[i]) != 0) {
            LM_U3V_LOG(1, "faied submit%d,times %u\r\n", SlotKind(i, slots, m_config), kSubmitRetries);
            return LM_E_RESOURCE;
        }
    }
    return LM_OK;
}

uint32_t CStreamProcess::SubmitAll() {
    for (TransferNode& node : m_nodes) {
        uint32_t rc = SubmitReadAsync(node);
        if (rc != LM_OK)
            return rc;
    }
    return LM_OK;
}

// A stalled stream endpoint: take every transfer back, clear the halt, arm all
// three frames again and switch the stream interface on.
void CStreamProcess::RecoverStall() {
    for (TransferNode& node : m_nodes)
        CancelAndReap(node);
    m_driver->ClearHaltStreamEP();
    // The stream interface is switched on before the transfers go out: a
    // device that restarts its block on that write must not do so halfway
    // into transfers already under way.
    if (m_control)
        m_control->SetSIControl();
    uint32_t rc = SubmitAll();
    if (rc != LM_OK)
        LM_U3V_LOG(1, "[SubmitReadAsync] error code is:[0x%x],InitAsyncMode fail\r\n", rc);
    m_roundRobin = 0;
    ++m_nClearHaltCount;
}

// Whether the chunk a completed transfer brought belongs in its slot: the leader slot must
// hold a leader and the trailer slot a trailer. Otherwise the camera's frame ended early, lost
// its trailer or ran long, and the transfers behind this one hold chunks meant for other slots.
// (A payload transfer that ends short only drops its frame, once the frame's transfers are in.)
bool CStreamProcess::InStep(const TransferNode& node, uint32_t slot) const {
    const uint8_t* b = node.buffer.data() + m_slotOffset[slot];
    const size_t n = static_cast<size_t>(node.actual[slot]);
    if (slot == 0)
        return BeginsAsLeader(b, n);
    if (slot + 1 == m_slotSize.size())
        return BeginsAsTrailer(b, n);
    return true;
}

// The node being received went out of step at 'slot': its frame is dropped, every transfer
// still out is taken back, and each frame whose leader went into one of them is dropped too.
void CStreamProcess::DropOutOfStep(uint32_t slot) {
    for (TransferNode& node : m_nodes)
        CancelNode(node);
    uint32_t lost = slot > 0 ? 1 : 0;  // the frame this node's leader began
    for (uint32_t k = 0; k < kTransferNodes; ++k) {
        TransferNode& node = m_nodes[(m_roundRobin + k) % kTransferNodes];
        CancelAndReap(node);
        for (size_t i = k == 0 ? slot : 0; i < node.transfers.size(); ++i) {
            const IUsbTransfer* t = node.transfers[i].get();
            const int status = t->Status();
            if ((status == LIBUSB_TRANSFER_COMPLETED || status == LIBUSB_TRANSFER_CANCELLED) &&
                t->ActualLength() > 0 &&
                BeginsAsLeader(node.buffer.data() + m_slotOffset[i], static_cast<size_t>(t->ActualLength())))
                ++lost;
        }
        node.next = node.transfers.size();
    }
    m_incompleteFrames += lost;
    LM_U3V_LOG(2, "[RecvThread] stream out of step at transfer [%u], frames dropped [%u]\r\n", slot, lost);
}

// Reads the stream one transfer at a time into the first node until a leader comes, kept as
// that node's leader; then every node is armed again from there. Returns the status that
// ended the search: completed once in step again; a stall; no device; pending when
// acquisition stops; error when a transfer could not be submitted.
int CStreamProcess::FindNextFrame() {
    TransferNode& first = m_nodes[0];
    IUsbTransfer* transfer = first.transfers[0].get();
    uint8_t* b = first.buffer.data();
    // Whole packets, so that what a packet brings is never cut at the end of the buffer.
    const uint32_t total = FrameLayout(m_config).TotalSize();
    const uint32_t length = total >= kUsbMaxPacketSize ? total / kUsbMaxPacketSize * kUsbMaxPacketSize : total;
    m_roundRobin = 0;
    while (m_running) {
        if (Submit(transfer, b, length) != 0) {
            LM_U3V_LOG(1, "[FindNextFrame] submit failed\r\n");
            return LIBUSB_TRANSFER_ERROR;
        }
        int status;
        do
            status = m_driver->ReadAsync(transfer, kTransferPollMs);
        while (status == kTransferPending && m_running);
        if (status == kTransferPending || status == LIBUSB_TRANSFER_STALL || status == LIBUSB_TRANSFER_NO_DEVICE)
            return status;
        m_nClearHaltCount = 0;
        if (status != LIBUSB_TRANSFER_COMPLETED)
            continue;  // that chunk is lost; the next may tell
        // A leader is a short chunk; image bytes that begin as one do not make it one.
        const size_t n = static_cast<size_t>(transfer->ActualLength());
        if (!BeginsAsLeader(b, n) || n > m_config.nMaxLeaderSize)
            continue;
        first.actual[0] = static_cast<int>(n);
        uint32_t rc = SubmitReadAsync(first, 1);
        for (uint32_t k = 1; k < kTransferNodes && rc == LM_OK; ++k)
            rc = SubmitReadAsync(m_nodes[k]);
        if (rc != LM_OK) {
            LM_U3V_LOG(1, "[SubmitReadAsync] error code is:[0x%x]\r\n", rc);
            return LIBUSB_TRANSFER_ERROR;
        }
        LM_U3V_LOG(2, "[RecvThread] stream in step again\r\n");
        return LIBUSB_TRANSFER_COMPLETED;
    }
    return kTransferPending;
}

void CStreamProcess::RecvThreadProcess() {
    uint32_t rc = SubmitAll();
    if (rc != LM_OK)
        LM_U3V_LOG(1, "[SubmitReadAsync] error code is:[0x%x],InitAsyncMode fail\r\n", rc);
    while (m_running && !m_stopStream) {
        TransferNode& node = m_nodes[m_roundRobin];
        if (node.transfers.size() < 2 || !node.buffer.data()) {
            LM_U3V_LOG(1, "TransferCount:[%d] is illegal\r\n", static_cast<int>(node.transfers.size()));
            break;
        }
        bool stalled = false;
        bool pending = false;
        bool gone = false;
        bool outOfStep = false;
        while (node.next < node.transfers.size()) {
            IUsbTransfer* transfer = node.transfers[node.next].get();
            const int status = m_driver->ReadAsync(transfer, kTransferPollMs);
            if (status == kTransferPending) {
                pending = true;
                break;
            }
            if (status == LIBUSB_TRANSFER_STALL) {
                LM_U3V_LOG(1, "[ReadAsync] error code is:[%d],i = [%d],m_nClearHaltCount[%u]\r\n",
                           status, static_cast<int>(node.next), m_nClearHaltCount);
                stalled = true;
                break;
            }
            m_nClearHaltCount = 0;
            if (status == LIBUSB_TRANSFER_COMPLETED) {
                node.actual[node.next] = transfer->ActualLength();
                if (!InStep(node, static_cast<uint32_t>(node.next))) {
                    outOfStep = true;
                    break;
                }
            } else {
                node.failed = true;
                if (status == LIBUSB_TRANSFER_NO_DEVICE) {
                    gone = true;
                    break;
                }
                if (status != LIBUSB_TRANSFER_CANCELLED || m_running)
                    LM_U3V_LOG(1, "[ReadAsync] error code is:[%d],i = [%d]\r\n", status,
                               static_cast<int>(node.next));
            }
            ++node.next;
        }
        if (outOfStep && m_running) {
            DropOutOfStep(static_cast<uint32_t>(node.next));
            const int found = FindNextFrame();
            if (found == LIBUSB_TRANSFER_ERROR)
                break;
            if (found == LIBUSB_TRANSFER_STALL)
                LM_U3V_LOG(1, "[ReadAsync] error code is:[%d],i = [0],m_nClearHaltCount[%u]\r\n",
                           found, m_nClearHaltCount);
            stalled = found == LIBUSB_TRANSFER_STALL;
            gone = found == LIBUSB_TRANSFER_NO_DEVICE;
            if (!stalled && !gone)
                continue;
        }
        if (gone) {
            LM_U3V_LOG(1, "[ReadAsync] device gone, receiving ends\r\n");
            break;
        }
        if (stalled) {
            if (m_nClearHaltCount > kMaxClearsInARow)
                m_stopStream = true;
            RecoverStall();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (pending || outOfStep || !m_running)
            continue;

        bool abnormal = false;
        const FrameLayout layout(m_config);
        if (node.failed) {
            // Not a whole frame: dropped, and the stream goes on.
            ++m_incompleteFrames;
            LM_U3V_LOG(2, "[RecvThread] frame with a failed transfer dropped\r\n");
            std::this_thread::sleep_for(kErrorFramePause);
        } else {
            if (!layout.PayloadComplete(node.actual.data())) {
                ++m_incompleteFrames;
                LM_U3V_LOG(2, "[RecvThread] short frame dropped\r\n");
            } else {
                rc = ParsePacket(node);
                if (rc == LM_E_FRAME_INCOMPLETE) {
                    ++m_incompleteFrames;
                } else if (rc != LM_OK) {
                    ++m_parseFailures;
                    LM_U3V_LOG(1, "ParsePacket error [%x]\r\n", rc);
                    RaiseException(kExceptionStreamParse);
                    abnormal = true;
                }
            }
            // Every frame whose transfers all completed, counted after the
            // store, so a caller that sees the count can take a stored frame.
            ++m_framesReceived;
        }
        m_roundRobin = (m_roundRobin + 1) % kTransferNodes;
        if (!m_running)
            break;
        rc = SubmitReadAsync(node);
        if (rc != LM_OK) {
            LM_U3V_LOG(1, "[SubmitReadAsync] error code is:[0x%x]\r\n", rc);
            break;
        }
        if (abnormal) {
            LM_U3V_LOG(1, "bFrameNormal:[%d]\r\n", 0);
            break;
        }
    }
    m_receiving = false;
    LM_U3V_LOG(1, "RecvThread exit\r\n");
}

// Leader and trailer of a whole frame; the image is stored with its record.
// Returns a parse failure, LM_E_FRAME_INCOMPLETE for a frame whose leader and
// trailer belong to different blocks, or the store's own result (logged here,
// since a lost store is no fault of the camera's).
uint32_t CStreamProcess::ParsePacket(TransferNode& node) {
    const uint8_t* b = node.buffer.data();
    LeaderInfo leader;
    uint32_t rc = ParseGenericLeader(b, static_cast<size_t>(node.actual.front()), &leader);
    if (rc == LM_E_SUPPORT)
        LM_U3V_LOG(1, "[ParseGenericLeader] payload type is not supported [%d]\r\n", leader.payloadType);
    if (rc != LM_OK)
        return rc;
    TrailerInfo trailer;
    rc = ParseGenericTrailer(b + m_slotOffset.back(), static_cast<size_t>(node.actual.back()), &trailer);
    if (rc != LM_OK)
        return rc;
    if (trailer.blockId != leader.blockId) {
        LM_U3V_LOG(2, "[ParsePacket] leader block [%llu] trailer block [%llu]\r\n",
                   static_cast<unsigned long long>(leader.blockId),
                   static_cast<unsigned long long>(trailer.blockId));
        return LM_E_FRAME_INCOMPLETE;
    }
    if (TrailerTellsIncomplete(leader, trailer, m_config.nRequiredPayloadSize)) {
        LM_U3V_LOG(2, "[ParsePacket] block [%llu] status [0x%x] valid payload [%llu]\r\n",
                   static_cast<unsigned long long>(trailer.blockId), trailer.status,
                   static_cast<unsigned long long>(trailer.validPayloadSize));
        return LM_E_FRAME_INCOMPLETE;
    }
    const U3V_FRAME_INFO_T info = MakeFrameInfo(leader, trailer);
    const FrameLayout layout(m_config);
    rc = AddtoDataNode(b + layout.ImageOffset(), layout.ImageSize(), info);
    if (rc != LM_OK) {
        LM_U3V_LOG(1, "[AddtoDataNode] frame lost [0x%x]\r\n", rc);
        return LM_OK;
    }
    m_frameEvent.Set();
    return LM_OK;
}

uint32_t CStreamProcess::AddtoDataNode(const uint8_t* data, uint32_t length,
                                       const U3V_FRAME_INFO_T& info) {
    ++m_framesStored;
    CBufCtrl* ring = m_frameRing.get();  // replaced only while not running
    if (!ring || !m_running)
        return LM_E_CALLORDER;
    DATA_NODE* node;
    while ((node = ring->GetSpareNode()) == nullptr) {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        LM_U3V_LOG(2, "delete one DataNode\r\n");
        if (ring->GetDataNode())
            ring->CommitRead();
        m_frameEvent.Reset();
        if (!m_running)
            return LM_E_CALLORDER;
    }
    if (node->nMainSize < length || !node->pMainBuf) {
        uint32_t rc = ring->RellocNodeMainBuf(node, length);
        if (rc != LM_OK)
            return rc;
    }
    std::memcpy(node->pMainBuf, data, length);
    node->nMainLen = length;
    std::memcpy(node->pSideBuf, &info, kFrameInfoSize);
    node->nSideLen = kFrameInfoSize;
    ring->CommitWrite();
    return LM_OK;
}

// ---- handing frames out ------------------------------------------------------------

uint32_t CStreamProcess::GetOneNodeData(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info) {
    std::lock_guard<std::mutex> lock(m_streamMutex);
    if (!m_frameRing)
        return LM_E_CALLORDER;
    const uint32_t rc = TakeFrame(*m_frameRing, buffer, size, info, LM_E_FRAMEBUF_SMALL);
    if (rc != LM_OK)
        return rc;
    const uint32_t number = info->nFrameNum;
    if (number == m_lastFrameNum && number != 0) {
        LM_U3V_LOG(1, "nFrameNum[%u]\r\n", number);
        return LM_E_NODATA;
    }
    if (number != m_lastFrameNum + 1)
        LM_U3V_LOG(1, "nFrameNum[%u] pstFrameInfo->nFrameNum[%u]\r\n", m_lastFrameNum, number);
    m_lastFrameNum = number;
    ++m_framesHandedOut;
    return LM_OK;
}

uint32_t CStreamProcess::GetOneFrameTimeout(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info,
                                            uint32_t timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!m_frameRing)
            return LM_E_CALLORDER;
    }
    ++m_frameWaits;
    uint32_t rc = GetOneNodeData(buffer, size, info);
    if (rc == LM_OK) {
        m_frameEvent.Reset();
        return LM_OK;
    }
    if (rc != LM_E_NODATA)
        return rc;
    if (timeoutMs == 0xFFFFFFFFu) {
        for (;;) {
            if (m_quitWaits)
                return LM_E_NODATA;
            m_frameEvent.WaitImpl();
            if (m_quitWaits)
                return LM_E_NODATA;
            rc = GetOneNodeData(buffer, size, info);
            if (rc != LM_E_NODATA)
                return rc;
        }
    }
    // A signal left from a frame already taken must not end the wait early.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (m_quitWaits || left <= 0 || m_frameEvent.WaitImpl(static_cast<long>(left)) != 0 ||
            m_quitWaits)
            return LM_E_NODATA;
        rc = GetOneNodeData(buffer, size, info);
        if (rc != LM_E_NODATA)
            return rc;
    }
}

uint32_t CStreamProcess::GetOneFrameCopy(uint8_t* buffer, uint32_t size, U3V_FRAME_INFO_T* info) {
    std::lock_guard<std::mutex> lock(m_streamMutex);
    if (!m_copyRing)
        return LM_E_CALLORDER;
    const uint32_t rc = TakeFrame(*m_copyRing, buffer, size, info, LM_E_BUFOVER);
    if (rc == LM_E_BUFOVER)
        LM_U3V_LOG(1, "input datasize too small!\r\n");
    return rc;
}

void CStreamProcess::InterruptFrameWaits(bool on) {
    m_quitWaits = on;
    if (on)
        m_frameEvent.Set();
}

uint32_t CStreamProcess::GetU3VTransferInfo(U3V_STREAM_INFO_* info) const {
    if (!info)
        return LM_E_PARAMETER;
    info->nRecvFrames = m_framesReceived.load();
    info->nParseFailFrames = m_parseFailures.load();
    info->nIncompleteFrames = m_incompleteFrames.load();
    return LM_OK;
}

}  // namespace u3v
