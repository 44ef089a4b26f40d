/*
 * Runs a firmware upgrade over endpoint-0 vendor requests. StartUpg reads the whole file named by
 * SetUpgFilePathName into memory, UpgProc cuts it into head, data and tail packets of up to 992
 * data bytes, and UpgSend sends each one, moving the 16-bit sequence on only when an acknowledge
 * accepts it. Once the head packet is accepted, a progress thread polls the camera's percentage
 * and ends the upgrade when it reads 100 or fails. The caller's thread and the progress thread
 * share m_bUpgradeing, m_nUpgProcess, m_result and m_tearDown as atomics, and m_path is read and
 * written under m_pathMutex. Init must supply the driver before StartUpg.
 */
#include "CUpgradeProc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "../../DriverLayer/CDriverLayer.h"
#include "../U3vLog.h"
#include "../U3vResult.h"
#include "UsbUpgradePacket.h"

namespace u3v {
namespace {

// A file descriptor that closes itself.
class Fd {
public:
    // Takes ownership of the descriptor; a negative value from a failed open is held but never
    // closed.
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

// Until an upgrade starts, GetProcess reports LM_E_CALLORDER.
CUpgradeProc::CUpgradeProc() : m_result(LM_E_CALLORDER) {}

CUpgradeProc::~CUpgradeProc() {
    // Both flags must be set before the join: the progress loop and its pauses check them every 10
    // ms at most, so the join waits at most for a control read already under way.
    m_bUpgradeing = 0;
    m_tearDown = true;
    JoinProgressThread();
    ResetUpgSta();
}

uint32_t CUpgradeProc::Init(CDriverLayer* driver) {
    if (!driver)
        return LM_E_PARAMETER;
    m_driver = driver;
    return LM_OK;
}

bool CUpgradeProc::SetUpgFilePathName(const char* path) {
    // The length is counted without the terminator, so 255 characters is the longest path
    // accepted.
    if (!path || std::strlen(path) >= kUpgPathLength)
        return false;
    std::lock_guard<std::mutex> lock(m_pathMutex);
    m_path = path;
    return true;
}

// The progress thread is not joined here and m_nUpgProcess is left as it was; swapping with an
// empty vector releases the file's memory, not just its contents.
void CUpgradeProc::ResetUpgSta() {
    m_bUpgradeing = 0;
    m_nSeq = 0;
    m_packetCount = 0;
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_path.clear();
    }
    m_result = LM_E_CALLORDER;
    std::vector<uint8_t>().swap(m_file);
}

uint32_t CUpgradeProc::GetProcess(uint32_t* progress) const {
    if (!progress)
        return LM_E_PARAMETER;
    *progress = m_nUpgProcess.load();
    // Progress and result are two separate loads and may come from different moments.
    return m_result.load();
}

bool CUpgradeProc::SleepUnlessTornDown(unsigned ms) {
    // Sleeps in steps of at most 10 ms, so 500 ms is about 50 checks of m_tearDown; a zero pause
    // returns at once; false means teardown happened.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_tearDown && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms < 10 ? ms : 10));
    return !m_tearDown;
}

uint32_t CUpgradeProc::ReadUpgFile() {
    std::string path;
    {
        // The path is copied under the lock so a concurrent SetUpgFilePathName cannot change it
        // during the open.
        std::lock_guard<std::mutex> lock(m_pathMutex);
        path = m_path;
    }
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LM_U3V_LOG(1, "[ReadUpgFile] Fail to Read UpgFile \r\n");
        return LM_E_RESOURCE;
    }
    // The limit is 65,536 × 992 − 1 = 65,011,711 bytes: such a file makes 65,535 full packets plus
    // a tail, using sequence numbers 0 to 65,535.
    if (static_cast<uint64_t>(st.st_size) > kUpgMaxFileSize) {
        // More packets than the 16-bit sequence field can number.
        LM_U3V_LOG(1, "[ReadUpgFile] UpgFile too large [%lld]\r\n", static_cast<long long>(st.st_size));
        return LM_E_PARAMETER;
    }
    std::vector<uint8_t> data;
    try {
        data.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        LM_U3V_LOG(1, "[ReadUpgFile] Fail to Read UpgFile \r\n");
        return LM_E_RESOURCE;
    }
    size_t got = 0;
    while (got < data.size()) {
        // Short reads are continued; a zero read, meaning the file ended early, counts as failure.
        const ssize_t n = read(fd.get(), data.data() + got, data.size() - got);
        if (n <= 0) {
            LM_U3V_LOG(1, "[ReadUpgFile] Fail to Read UpgFile \r\n");
            return LM_E_RESOURCE;
        }
        got += static_cast<size_t>(n);
    }
    // m_file is replaced only after the whole file was read.
    m_file.swap(data);
    return LM_OK;
}

uint32_t CUpgradeProc::StartUpg() {
    // The previous upgrade's progress thread has ended (or ends now); this
    // upgrade reports its own progress from 0.
    JoinProgressThread();
    m_nUpgProcess = 0;
    m_nSeq = 0;
    m_result = LM_OK;
    uint32_t rc = ReadUpgFile();
    if (rc != LM_OK) {
        m_result = rc;
        return rc;
    }
    // This must be set before UpgProc: the progress thread loops only while it is nonzero.
    m_bUpgradeing = 1;
    rc = UpgProc();
    if (rc != LM_OK) {
        LM_U3V_LOG(1, "[UpgProc] ErrorCode:[%d] \r\n", static_cast<int>(rc));
        // On success the flag stays set; the progress thread clears it when the camera reports the
        // end.
        m_bUpgradeing = 0;  // a failed upgrade leaves the handle free for the next
        m_result = rc;
    } else {
        LM_U3V_LOG(1, "Upg Success \r\n");
    }
    return rc;
}

// For 2000 bytes: full = 2 and rest = 16, so three packets go out: head (seq 0, 992 bytes), data
// (seq 1, 992 bytes) and tail (seq 2, 16 bytes). For 1984 bytes the tail carries no data. A file
// shorter than 992 bytes goes in a single head packet with checksum 0, followed by an empty tail.
uint32_t CUpgradeProc::UpgProc() {
    if (m_file.empty())
        return LM_E_PARAMETER;
    // This fits 32 bits because ReadUpgFile caps the file size.
    const uint32_t n = static_cast<uint32_t>(m_file.size());
    const uint32_t full = n / kUpgDataPerPacket;
    const uint32_t rest = n % kUpgDataPerPacket;
    const uint8_t* data = m_file.data();
    uint8_t packet[kUpgPacketLength];
    uint32_t rc;
    // Resetting clears m_bUpgradeing, which stops the progress thread. It also clears the path, so
    // a retry needs SetUpgFilePathName again.
    auto fail = [this](uint32_t code) {
        ResetUpgSta();
        return code;
    };
    if (full > 0) {
        m_packetCount = full + 1;
        for (uint32_t i = 0; i < full; ++i) {
            const uint8_t* chunk = data + static_cast<size_t>(i) * kUpgDataPerPacket;
            const uint32_t len =
                BuildUpgradePacket(packet, i == 0 ? kUpgCmdHead : kUpgCmdData, m_nSeq, m_packetCount,
                                   UpgradeChecksum(chunk, kUpgDataPerPacket), chunk, kUpgDataPerPacket);
            if ((rc = UpgSend(packet, len)) != LM_OK) {
                LM_U3V_LOG(1, "[UpgProc] Current Send Packet Id:[%d] \r\n", m_nSeq);
                return fail(rc);
            }
            // The progress thread starts only after the head packet is acknowledged.
            if (i == 0 && StartProgressThread() != LM_OK)
                return fail(LM_E_RESOURCE);
        }
        const uint8_t* tail = data + static_cast<size_t>(full) * kUpgDataPerPacket;
        const uint32_t len = BuildUpgradePacket(packet, kUpgCmdTail, m_nSeq, m_packetCount,
                                                UpgradeChecksum(tail, rest), tail, rest);
        if ((rc = UpgSend(packet, len)) != LM_OK) {
            LM_U3V_LOG(1, "[UpgProc] Tail Packet Send Fail \r\n");
            return fail(rc);
        }
        return LM_OK;
    }
    m_packetCount = 2;
    uint32_t len = BuildUpgradePacket(packet, kUpgCmdHead, m_nSeq, m_packetCount, 0, data, n);
    if ((rc = UpgSend(packet, len)) != LM_OK) {
        LM_U3V_LOG(1, "[UpgProc] Head Packet Send Fail \r\n");
        return fail(rc);
    }
    if (StartProgressThread() != LM_OK)
        return fail(LM_E_RESOURCE);
    len = BuildUpgradePacket(packet, kUpgCmdTail, m_nSeq, m_packetCount, 0, nullptr, 0);
    if ((rc = UpgSend(packet, len)) != LM_OK) {
        LM_U3V_LOG(1, "[UpgProc] Tail Packet Send Fail \r\n");
        return fail(rc);
    }
    return LM_OK;
}

// Makes up to three attempts, each sending the packet with the current m_nSeq already built in. A
// short write resends the packet unchanged. An unreadable or mismatched reply marks the packet as
// a resend before the next try. A busy answer pauses and retries without marking, and it still
// uses up an attempt.
uint32_t CUpgradeProc::UpgSend(uint8_t* packet, uint32_t length) {
    char reply[kUpgReplyBufferLength];
    for (unsigned attempt = 0; attempt < kUpgAttempts; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int sent = m_driver->WriteEP0Sync(kUpgReqSendPacket, reinterpret_cast<char*>(packet),
                                                length, kUpgTimeoutMs);
        if (sent < static_cast<int>(length)) {
            LM_U3V_LOG(1, "[WriteEP0Sync] nLen:[%d] Current seq:[%d]:\r\n ", sent, m_nSeq);
            continue;
        }
        std::memset(reply, 0, sizeof reply);
        const int got = m_driver->ReadEP0Sync(kUpgReqReadAck, reply, sizeof reply, kUpgTimeoutMs);
        UpgradeReply ack;
        if (!ParseUpgradeReply(reinterpret_cast<uint8_t*>(reply), got, &ack)) {
            MarkUpgradeResend(packet);
            LM_U3V_LOG(1, "[ReadEP0Sync] nLen:[%d] Current seq:[%d]\r\n", got, m_nSeq);
            continue;
        }
        if (ack.magicOk && ack.seq == m_nSeq && ack.status == kUpgStatusAccepted) {
            ++m_nSeq;
            return LM_OK;
        }
        if (ack.magicOk && ack.seq == m_nSeq && ack.status == kUpgStatusBusy) {
            SleepUnlessTornDown(m_busyPauseMs);
            continue;
        }
        LM_U3V_LOG(1, "[ReadEP0Sync] seq:[%d] flag_cmd:[%d]\r\n", ack.seq, static_cast<int>(ack.status << 8));
        MarkUpgradeResend(packet);
    }
    LM_U3V_LOG(1, "[UpgSend] Try more than MAX_UPG_TRIES, Current Send Packet Id [%d]: \r\n", m_nSeq);
    return LM_E_UPG_INNER_ERR;
}

uint32_t CUpgradeProc::StartProgressThread() {
    // StartUpg joins any earlier thread first, so a joinable thread here belongs to the current
    // upgrade.
    if (m_progressThread.joinable())
        return LM_OK;
    try {
        m_progressThread = std::thread(&CUpgradeProc::QueryProcessProc, this);
    } catch (const std::system_error&) {
        return LM_E_RESOURCE;
    }
    return LM_OK;
}

void CUpgradeProc::JoinProgressThread() {
    if (m_progressThread.joinable())
        m_progressThread.join();
}

void CUpgradeProc::QueryProcessProc() {
    // failed counts polls in a row that give no usable report; such polls continue without
    // pausing. On the third iteration it exceeds 2 and the upgrade is aborted before polling
    // again.
    unsigned failed = 0;
    char reply[kUpgReplyBufferLength];
    while (m_bUpgradeing && !m_tearDown) {
        if (++failed > 2) {
            LM_U3V_LOG(1, "Query upgrade progress is wrong\r\n");
            m_result = LM_E_UPG_INNER_ERR;
            m_bUpgradeing = 0;  // failed: a new upgrade may be asked for
            return;
        }
        if (!m_driver) {
            m_result = LM_E_RESOURCE;
            return;
        }
        std::memset(reply, 0, sizeof reply);
        const int got = m_driver->ReadEP0Sync(kUpgReqReadProgress, reply, sizeof reply, kUpgTimeoutMs);
        UpgradeReply report;
        if (!ParseUpgradeReply(reinterpret_cast<uint8_t*>(reply), got, &report)) {
            LM_U3V_LOG(1, "nReadn:[%d]:\r\n", got);
            continue;
        }
        // A repeat of the current percentage is accepted; only a lower one is refused.
        if (!report.magicOk || report.progress < m_nUpgProcess) {
            LM_U3V_LOG(1, "pstruRecvHeader->magic:[%x] pThis->m_nUpgProcess:[%u] pThis->upg_progress:[%u]\r\n",
                       GetU32(reinterpret_cast<uint8_t*>(reply)), m_nUpgProcess.load(), report.progress);
            continue;
        }
        if (report.progress > kUpgProgressDone) {
            // No percentage: the camera's loader is not reporting a finished upgrade.
            LM_U3V_LOG(1, "[QueryProcessProc] progress [%u] beyond 100\r\n", report.progress);
            m_result = LM_E_UPG_INNER_ERR;
            m_bUpgradeing = 0;
            return;
        }
        // The display shows 99 during the finish pause and then 100. A teardown during the pause
        // leaves the result as it was.
        if (report.progress == kUpgProgressDone) {
            m_nUpgProcess = kUpgProgressDone - 1;
            if (!SleepUnlessTornDown(m_finishPauseMs))
                return;
            m_nUpgProcess = kUpgProgressDone;
            m_bUpgradeing = 0;
            LM_U3V_LOG(1, "upg_progress = 100\r\n");
            m_result = LM_OK;
            return;
        }
        m_nUpgProcess = report.progress;
        // A good report resets the failure count before the poll pause.
        failed = 0;
        SleepUnlessTornDown(m_pollPauseMs);
    }
}

}  // namespace u3v
