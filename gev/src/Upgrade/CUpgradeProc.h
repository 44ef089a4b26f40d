// Firmware upgrade of one GigE camera over its upgrade service: the file is
// sent in acknowledged 540-byte packets on the caller's thread, then a
// progress thread polls the camera until it reports completion or failure.
#ifndef LM_GEV_CUPGRADEPROC_H
#define LM_GEV_CUPGRADEPROC_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CNetUdp;

class CUpgradeProc {
public:
    // Time-out and pause policy of the transfer and of the progress polling.
    struct Timing {
        uint32_t startAnswerUs = 500000;
        uint32_t dataAnswerUs = 1000000;
        uint32_t packetErrorPauseMs = 1000;
        uint32_t queryAnswerUs = 500000;
        uint32_t queryPauseMs = 500;
    };

    CUpgradeProc();
    ~CUpgradeProc();
    CUpgradeProc(const CUpgradeProc&) = delete;
    CUpgradeProc& operator=(const CUpgradeProc&) = delete;

    // The export's part: refuses a second upgrade on this object, then StartUpg.
    uint32_t LocalUpgrade(uint32_t hostIp, uint32_t cameraIp, const void* path);

    void SetCameraAddr(uint32_t ip) { m_nCameraIp = ip; }
    uint32_t SetUpgFilePathName(const void* path);
    void SetUpgType(int32_t type) { m_nUpgType = type; }
    void SetHeartbeatTimeout(uint32_t ms) { m_nHeartbeatTimeout = ms; }
    uint32_t StartUpg(uint32_t hostIp, uint32_t cameraIp);
    uint32_t GetProcess(uint32_t* percent) const;
    uint32_t ResetUpgSta();
    bool IsUpgrading() const { return m_bUpgradeing != 0; }

    // Test seams: the service port and the time-outs.
    void SetServicePort(uint16_t port) { m_nServicePort = port; }
    void SetTiming(const Timing& timing) { m_stTiming = timing; }

private:
    uint32_t InitUpgNetObject(uint32_t hostIp);
    uint32_t ReadUpgFile();
    uint32_t UpgProc();
    uint32_t UpgSend(const uint8_t* packet, size_t length, uint32_t timeoutUs);
    void QueryProcessProc();
    static void* QueryProcessProcThread(void* self);
    bool PauseWhileUpgrading(uint32_t ms);

    int32_t m_nUpgType;
    std::atomic<int32_t> m_bUpgradeing;
    std::atomic<uint32_t> m_nResult;
    std::atomic<uint32_t> m_nProgress;
    uint32_t m_nCameraIp;
    std::unique_ptr<CNetUdp> m_pUpgNetObject;
    char m_chPath[256];
    std::vector<uint8_t> m_vFile;
    std::atomic<uint32_t> m_nSequence;
    std::thread m_hQueryThread;
    uint32_t m_nHeartbeatTimeout;

    uint16_t m_nServicePort;
    Timing m_stTiming;
    std::mutex m_xPause;
    std::condition_variable m_cvPause;
};

#endif
