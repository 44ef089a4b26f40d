/*
 * Upgrades a camera's firmware in order: LocalUpgrade checks its input, StartUpg opens a UDP
 * object connected to the camera, reads the whole file into memory, and UpgProc sends a start
 * packet and then the file chunk by chunk, each through UpgSend until the camera accepts it. Every
 * accepted packet advances m_nSequence, which numbers the next packet. A polling thread then
 * queries progress, writing m_nProgress and m_nResult, which GetProcess reads from any thread.
 * ResetUpgSta clears m_bUpgradeing, wakes any pause, joins the thread and clears all state. The
 * destructor runs ResetUpgSta.
 */
#include "CUpgradeProc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "CNetUdp.h"
#include "GevLog.h"
#include "GevResult.h"
#include "UpgradeProtocol.h"

using namespace lmgev;

namespace {

// Sends of one packet that may go unanswered or be answered wrongly before UpgSend gives up with
// kErrBusy.
constexpr uint32_t kMaxTries = 10;
// A camera that answers "packet error" for ever would hold the caller for ever.
constexpr uint32_t kMaxPacketErrors = 10;
// A silent query skips the pause and costs only queryAnswerUs, so at the default 0.5 s, 240 of
// them take about two minutes.
constexpr uint32_t kMaxUnansweredQueries = 240;
constexpr uint32_t kDefaultHeartbeatMs = 3000;

// Closes the file on every return.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

// m_nResult starts as kErrCallOrder, so GetProcess before any upgrade reports that code.
CUpgradeProc::CUpgradeProc()
    : m_nUpgType(0),
      m_bUpgradeing(0),
      m_nResult(kErrCallOrder),
      m_nProgress(0),
      m_nCameraIp(0),
      m_chPath{},
      m_nSequence(1),
      m_nHeartbeatTimeout(kDefaultHeartbeatMs),
      m_nServicePort(upg::kPort) {}

CUpgradeProc::~CUpgradeProc() { ResetUpgSta(); }

// Copies the path with its terminator. A 255-character path fits, while one of 256 or more is
// rejected.
uint32_t CUpgradeProc::SetUpgFilePathName(const void* path) {
    if (!path) return kErrParameter;
    const char* text = static_cast<const char*>(path);
    const size_t n = strnlen(text, sizeof(m_chPath));
    if (n == sizeof(m_chPath)) return kErrParameter;  // would not fit with its terminator
    std::memcpy(m_chPath, text, n + 1);
    return kOk;
}

uint32_t CUpgradeProc::LocalUpgrade(uint32_t hostIp, uint32_t cameraIp, const void* path) {
    if (m_bUpgradeing) {
        GEV_LOG(kLogError, "m_pUpgradeProcObject->m_bUpgradeing [%x]\r\n", kErrBusy);
        return kErrBusy;
    }
    if (!path) return kErrParameter;
    // Without a camera address the packets would go to this host's own port 8000.
    if (cameraIp == 0) return kErrCallOrder;
    SetCameraAddr(cameraIp);
    uint32_t r = SetUpgFilePathName(path);
    if (r != kOk) return r;
    SetUpgType(1);
    return StartUpg(hostIp, cameraIp);
}

// Stops at the first failing step. Failures before UpgProc leave m_nResult and m_bUpgradeing
// unchanged.
uint32_t CUpgradeProc::StartUpg(uint32_t hostIp, uint32_t cameraIp) {
    m_nCameraIp = cameraIp;
    uint32_t r = InitUpgNetObject(hostIp);
    if (r == kOk) r = ReadUpgFile();
    if (r == kOk) r = UpgProc();
    return r;
}

uint32_t CUpgradeProc::GetProcess(uint32_t* percent) const {
    if (!percent) return kErrParameter;
    *percent = m_nProgress;
    return m_nResult;
}

// An existing object is kept, so a second call keeps the first connection. The main socket is
// bound to the wildcard address, so unless hostIp is 0 SetConnect rebuilds it bound to hostIp.
uint32_t CUpgradeProc::InitUpgNetObject(uint32_t hostIp) {
    if (m_pUpgNetObject) return kOk;
    std::unique_ptr<CNetUdp> net(new (std::nothrow) CNetUdp);
    if (!net) return kErrResource;
    if (net->UDP_InitSocket(0, 0) != 0) {
        GEV_LOG(kLogError, "m_pUpgNetObject->UDP_InitSocket fail [%x]\r\n", kErrNetwork);
        return kErrNetwork;
    }
    // Connected to the camera's address with no port: answers from any of its
    // ports are taken, nobody else's.
    if (net->SetConnect(hostIp, 0, m_nCameraIp, 0) != 0) {
        GEV_LOG(kLogError, "upgarde device fail! SetConnect NetExport[%x], devIP[%x]\r\n", hostIp, m_nCameraIp);
        return kErrNetwork;
    }
    // The object is kept only once fully set up. Any earlier return frees it through the
    // unique_ptr.
    m_pUpgNetObject = std::move(net);
    return kOk;
}

// An empty file gives an empty buffer, which UpgProc then rejects with kErrParameter.
uint32_t CUpgradeProc::ReadUpgFile() {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(m_chPath, "rb"));
    if (!f) {
        GEV_LOG(kLogError, "open [%s] fail [%x]\r\n", m_chPath, kErrResource);
        return kErrResource;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return kErrResource;
    const long length = std::ftell(f.get());
    if (length < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return kErrResource;
    try {
        m_vFile.assign(static_cast<size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        return kErrResource;
    }
    if (length > 0 && std::fread(m_vFile.data(), 1, m_vFile.size(), f.get()) != m_vFile.size())
        return kErrResource;
    return kOk;
}

uint32_t CUpgradeProc::UpgProc() {
    if (m_vFile.empty()) return kErrParameter;
    // Set before the first send, so a packet-error pause in UpgSend actually sleeps unless
    // ResetUpgSta clears the flag.
    m_bUpgradeing = 1;
    uint8_t packet[upg::kMaxPacketSize];
    size_t n = upg::BuildPacket(packet, upg::kCmdStart, static_cast<uint16_t>(m_nSequence), nullptr, 0);
    uint32_t r = UpgSend(packet, n, m_stTiming.startAnswerUs);
    // A file of two and a half chunks sends three data packets, the last carrying the remaining
    // half chunk.
    for (size_t offset = 0; r == kOk && offset < m_vFile.size(); offset += upg::kChunkSize) {
        const size_t chunk = std::min(upg::kChunkSize, m_vFile.size() - offset);
        n = upg::BuildPacket(packet, upg::kCmdData, static_cast<uint16_t>(m_nSequence), m_vFile.data() + offset, chunk);
        r = UpgSend(packet, n, m_stTiming.dataAnswerUs);
    }
    if (r != kOk) {
        // The reset sets m_nResult to kErrCallOrder, so the failure code is stored after it.
        ResetUpgSta();
        m_nResult = r;
        return r;
    }
    // Before the polling starts: a camera's quick final answer must not be overwritten.
    m_nResult = kOk;
    if (!m_hQueryThread.joinable()) {
        try {
            m_hQueryThread = std::thread(&CUpgradeProc::QueryProcessProcThread, this);
        } catch (const std::system_error&) {
            m_nResult = kErrResource;
            return kErrResource;
        }
    }
    return kOk;
}

// The sequence is read back big-endian from bytes 6 and 7 of the built packet. Silence and wrong
// answers count as tries, and a read error ends at once with kErrNetwork.
uint32_t CUpgradeProc::UpgSend(const uint8_t* packet, size_t length, uint32_t timeoutUs) {
    const uint16_t sequence = static_cast<uint16_t>((packet[6] << 8) | packet[7]);
    uint32_t tries = 0;
    uint32_t packetErrors = 0;
    uint8_t answer[upg::kAnswerBufferSize];
    for (;;) {
        int32_t sent = m_pUpgNetObject->UDP_Writen(packet, static_cast<int32_t>(length), m_nCameraIp, m_nServicePort);
        if (sent <= 0) {
            GEV_LOG(kLogError, "UDP_Writen fail! presend[%d], actually[%d], cameraIP[%x]\r\n",
                    static_cast<int>(length), sent, m_nCameraIp);
            return kErrNetwork;
        }
        uint32_t ip = 0;
        uint16_t port = 0;
        int32_t r = m_pUpgNetObject->UDP_ReadnTimeout(answer, sizeof(answer), &ip, &port, timeoutUs);
        if (r < 0) return kErrNetwork;
        upg::Answer a;
        if (r == 0) {
            GEV_LOG(kLogError, "UDP_ReadnTimeout[%d]ms\r\n", static_cast<int>(timeoutUs));
        } else if (!upg::ParseAnswer(answer, static_cast<size_t>(r), &a) || a.magic != upg::kMagic ||
                   a.sequence != sequence) {
            // The received sequence is shown only if the answer holds at least 8 bytes, otherwise
            // -1.
            GEV_LOG(kLogError, "nSendSeq[%d] != struRecvHeader->nSeq[%d]\r\n", sequence,
                    r >= 8 ? (answer[6] << 8) | answer[7] : -1);
        } else {
            switch (a.code) {
                case upg::kStatusAccepted:
                    ++m_nSequence;
                    return kOk;
                case upg::kStatusPacketError:
                    GEV_LOG(kLogError, "UPG_SER_UPG_PACKET_ERR\r\n");
                    if (++packetErrors > kMaxPacketErrors) return kErrBusy;
                    PauseWhileUpgrading(m_stTiming.packetErrorPauseMs);
                    // The packet error itself counts as one try, leaving nine more for silence or
                    // wrong answers.
                    tries = 1;
                    continue;
                case upg::kStatusNotReady:
                    GEV_LOG(kLogError, "UPG_SER_UPG_NOT_READY\r\n");
                    return kErrBusy;
                case upg::kStatusCheckError:
                    GEV_LOG(kLogError, "UPG_SER_UPG_CHK_ERR\r\n");
                    return kErrUpgradeCheck;
                default:
                    return kErrOther;
            }
        }
        if (++tries >= kMaxTries) {
            GEV_LOG(kLogError, "try times [%d]\r\n", static_cast<int>(kMaxTries));
            return kErrBusy;
        }
    }
}

// Static entry that casts the argument back to the object; UpgProc passes this.
void* CUpgradeProc::QueryProcessProcThread(void* self) {
    static_cast<CUpgradeProc*>(self)->QueryProcessProc();
    return nullptr;
}

// Sleeps up to ms unless the upgrade is reset; true while still upgrading.
bool CUpgradeProc::PauseWhileUpgrading(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_xPause);
    // The predicate lets ResetUpgSta cut the sleep short and ignores spurious wake-ups.
    m_cvPause.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bUpgradeing == 0; });
    return m_bUpgradeing != 0;
}

void CUpgradeProc::QueryProcessProc() {
    uint32_t unanswered = 0;
    uint32_t result = kOk;
    uint8_t answer[upg::kAnswerBufferSize];
    while (m_bUpgradeing) {
        // The 241st query in a row without a matching progress answer ends the polling as failed.
        if (++unanswered >= kMaxUnansweredQueries + 1) {
            result = kErrUpgradeFailed;
            break;
        }
        if (!m_pUpgNetObject) {
            result = kOk;
            break;
        }
        const uint16_t sequence = static_cast<uint16_t>(m_nSequence);
        uint8_t query[upg::kHeaderSize];
        size_t n = upg::BuildPacket(query, upg::kCmdQueryProgress, sequence, nullptr, 0);
        // A late answer to an earlier query would be read in place of this one's, and every
        // later read would lag one answer behind: what is queued now cannot answer this query.
        m_pUpgNetObject->UDP_DiscardPendingAll();
        int32_t sent = m_pUpgNetObject->UDP_Writen(query, static_cast<int32_t>(n), m_nCameraIp, m_nServicePort);
        if (sent < 0) {
            result = kErrNetwork;
            break;
        }
        // A send of zero bytes is retried at once, without a pause, but still counts as
        // unanswered.
        if (sent == 0) continue;
        uint32_t ip = 0;
        uint16_t port = 0;
        int32_t r = m_pUpgNetObject->UDP_ReadnTimeout(answer, sizeof(answer), &ip, &port, m_stTiming.queryAnswerUs);
        if (r == 0) continue;
        if (r < 0) {
            result = kErrNetwork;
            break;
        }
        upg::Answer a;
        if (upg::ParseAnswer(answer, static_cast<size_t>(r), &a) && a.magic == upg::kMagic &&
            a.sequence == sequence && a.code == upg::kProgressAnswer) {
            // Progress falling back to 0 after a positive value is taken as failure.
            if (a.progress == 0 && m_nProgress > 0) {
                result = kErrUpgradeFailed;
                break;
            }
            // The sequence advances only on a matching answer, so an unanswered query is repeated
            // under the same number.
            ++m_nSequence;
            m_nProgress = a.progress;
            unanswered = 0;
        }
        // Checked even in rounds without a valid answer. These returns skip the 80 % rule below.
        if (m_nProgress == upg::kProgressDone) {
            m_nResult = kOk;
            return;
        }
        if (m_nProgress == upg::kProgressFailed) {
            m_nResult = kErrUpgradeFailed;
            return;
        }
        PauseWhileUpgrading(m_stTiming.queryPauseMs);
    }
    // Flashing past 80 % counts as done whatever ended the polling.
    if (m_nProgress > 80 && m_nProgress < 100) {
        m_nProgress = 100;
        result = kOk;
    }
    m_nResult = result;
}

uint32_t CUpgradeProc::ResetUpgSta() {
    {
        // The flag is cleared under the pause mutex, so a thread between its predicate check and
        // its sleep cannot miss the notification. Calling this from the polling thread would make
        // it join itself.
        std::lock_guard<std::mutex> lock(m_xPause);
        m_bUpgradeing = 0;
    }
    m_cvPause.notify_all();
    // Joined before the UDP object is freed, because the polling thread uses it.
    if (m_hQueryThread.joinable()) m_hQueryThread.join();
    m_nProgress = 0;
    m_nResult = kErrCallOrder;
    m_nSequence = 1;
    m_nCameraIp = 0;
    m_nUpgType = 0;
    std::memset(m_chPath, 0, sizeof(m_chPath));
    // Swapping with an empty vector releases the file's memory, not just its contents.
    std::vector<uint8_t>().swap(m_vFile);
    m_pUpgNetObject.reset();
    m_nHeartbeatTimeout = kDefaultHeartbeatMs;
    return kOk;
}
