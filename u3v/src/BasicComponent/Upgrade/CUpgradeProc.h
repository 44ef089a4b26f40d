// Firmware upgrade of a USB3 camera over vendor control transfers on
// endpoint 0: the file in numbered packets, each acknowledged before the next,
// and a progress thread that follows the camera's own progress report.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace u3v {

class CDriverLayer;

class CUpgradeProc {
public:
    CUpgradeProc();
    ~CUpgradeProc();
    CUpgradeProc(const CUpgradeProc&) = delete;
    CUpgradeProc& operator=(const CUpgradeProc&) = delete;

    uint32_t Init(CDriverLayer* driver);
    // False for a path that does not fit the path field.
    bool SetUpgFilePathName(const char* path);
    // A new upgrade was asked for: its progress starts from 0 at once, not
    // from what the previous upgrade left.
    void BeginUpgrade() {
        m_nUpgProcess = 0;
        m_result = 0;
    }
    uint32_t StartUpg();
    uint32_t GetProcess(uint32_t* progress) const;
    void ResetUpgSta();
    bool IsUpgrading() const { return m_bUpgradeing.load() != 0; }

    // The camera's pauses: after a busy answer, before 100 is shown, between
    // progress queries (2 s, 2 s and 500 ms in operation).
    void SetPauses(unsigned busyMs, unsigned finishMs, unsigned pollMs) {
        m_busyPauseMs = busyMs;
        m_finishPauseMs = finishMs;
        m_pollPauseMs = pollMs;
    }

private:
    uint32_t ReadUpgFile();
    uint32_t UpgProc();
    uint32_t UpgSend(uint8_t* packet, uint32_t length);
    uint32_t StartProgressThread();
    void JoinProgressThread();
    void QueryProcessProc();
    bool SleepUnlessTornDown(unsigned ms);

    std::atomic<uint32_t> m_bUpgradeing{0};
    CDriverLayer* m_driver = nullptr;
    std::atomic<uint32_t> m_nUpgProcess{0};
    std::atomic<uint32_t> m_result;
    uint32_t m_packetCount = 0;
    std::mutex m_pathMutex;
    std::string m_path;
    std::vector<uint8_t> m_file;
    uint16_t m_nSeq = 0;
    std::thread m_progressThread;
    std::atomic<bool> m_tearDown{false};
    unsigned m_busyPauseMs = 2000;
    unsigned m_finishPauseMs = 2000;
    unsigned m_pollPauseMs = 500;
};

}  // namespace u3v
