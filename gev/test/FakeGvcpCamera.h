// A minimal GVCP register and memory model behind a ScriptedUdpPeer, with
// switches for the faults the channel must survive.
#ifndef LM_GEV_TEST_FAKE_GVCP_CAMERA_H
#define LM_GEV_TEST_FAKE_GVCP_CAMERA_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "GvcpProtocol.h"
#include "ScriptedUdpPeer.h"

// Builds an acknowledge: status, ack code, payload length in bytes and the request id in the first
// eight bytes, then the payload copied behind them.
inline Bytes GvcpAck(uint16_t status, uint16_t ackCode, uint16_t id, const Bytes& payload) {
    Bytes a(8 + payload.size());
    gvcp::PutU16(&a[0], status);
    gvcp::PutU16(&a[2], ackCode);
    gvcp::PutU16(&a[4], static_cast<uint16_t>(payload.size()));
    gvcp::PutU16(&a[6], id);
    std::copy(payload.begin(), payload.end(), a.begin() + 8);
    return a;
}

// Four bytes of `v` as written by `gvcp::PutU32`, for appending register values to an ack payload.
inline Bytes U32Bytes(uint32_t v) {
    Bytes b(4);
    gvcp::PutU32(b.data(), v);
    return b;
}

// `Answer` runs for each datagram the peer receives, while tests change the model through the
// setters; `m_mutex` guards all the model's state between the two. `CountCommands` and
// `CountReads` read the peer's received list instead and take no lock.
class FakeGvcpCamera {
public:
    // `m_mem` backs camera addresses `kMemBase` up to `kMemBase + 0x10000`, so the description at
    // `kDescriptionOffset` sits at camera address 0x18000.
    static constexpr uint32_t kMemBase = 0x10000;

    // The callback routes every datagram to `Answer`. Registers not preset here read as 0, because
    // a missing map entry is created as zero.
    FakeGvcpCamera() : m_mem(0x10000, 0), m_peer([this](const Bytes& d) { return Answer(d); }) {
        m_regs[gvcp::kRegHeartbeatTimeout] = 3000;
        m_regs[gvcp::kRegGvcpConfiguration] = 1;
        // A small description, so that a connect finds a node map to build.
        SetDescription(MinimalDescription());
    }
    static constexpr uint32_t kDescriptionOffset = 0x8000;
    // One RW register, `Scratch` at 0x2100, so a node map can be built from the smallest possible
    // description.
    static std::string MinimalDescription() {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<RegisterDescription ModelName=\"F\" VendorName=\"Lumo\" SchemaMajorVersion=\"1\" "
               "SchemaMinorVersion=\"1\" xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n"
               "<IntReg Name=\"Scratch\"><Address>0x2100</Address><Length>4</Length><AccessMode>RW</AccessMode>"
               "<pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>\n"
               "<Port Name=\"Device\"/>\n</RegisterDescription>\n";
    }

    uint16_t Port() const { return m_peer.Port(); }
    ScriptedUdpPeer& Peer() { return m_peer; }

    void SetReg(uint32_t a, uint32_t v) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_regs[a] = v;
    }
    // `operator[]` inserts a zero entry for an address never set, so reading an unset register
    // also creates it.
    uint32_t Reg(uint32_t a) {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_regs[a];
    }
    void SetSilent(bool s) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_silent = s;
    }
    void SetStatus(uint16_t s) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_status = s;
    }
    // `offset` indexes `m_mem`, not the camera address space: offset 0 is camera address
    // `kMemBase`.
    void SetMem(uint32_t offset, const Bytes& b) {
        std::lock_guard<std::mutex> l(m_mutex);
        std::memcpy(&m_mem[offset], b.data(), b.size());
    }
    Bytes Mem(uint32_t offset, size_t n) {
        std::lock_guard<std::mutex> l(m_mutex);
        return Bytes(m_mem.begin() + offset, m_mem.begin() + offset + n);
    }
    // WRITEMEM accepts at most this many bytes per command.
    void SetWriteLimit(uint32_t n) {
        std::lock_guard<std::mutex> l(m_mutex);
        m_writeLimit = n;
    }
    // Counts every received datagram with this command code, including READREGs that `DropReads`
    // kept from being answered.
    size_t CountCommands(uint16_t command) {
        size_t n = 0;
        for (const Bytes& d : m_peer.Received())
            if (d.size() >= 8 && gvcp::GetU16(&d[2]) == command) ++n;
        return n;
    }

private:
    // The order matters. Dropped reads return before the gap bookkeeping and before `m_lastHeard`,
    // so they count as unheard. A silent camera or a forced status still counts as hearing the
    // command.
    std::vector<Bytes> Answer(const Bytes& d) {
        std::lock_guard<std::mutex> l(m_mutex);
        if (d.size() < 8 || d[0] != gvcp::kKey) return {};
        const uint16_t cmd = gvcp::GetU16(&d[2]);
        const uint16_t id = gvcp::GetU16(&d[6]);
        const auto now = std::chrono::steady_clock::now();
        if (cmd == gvcp::kReadRegCmd && d.size() >= 12) {
            const uint32_t address = gvcp::GetU32(&d[8]);
            m_readTimes.emplace_back(address, now);
            auto drop = m_drops.find(address);
            if (drop != m_drops.end() && drop->second > 0) {
                if (--drop->second == 0) m_drops.erase(drop);
                // Only the first drop of a run sets the start, so the gap runs from the last heard
                // command, not from a later drop.
                if (!m_gapOpen) m_gapFrom = m_lastHeard;
                m_gapOpen = true;
                return {};
            }
        }
        // Any command that gets through closes the gap, not only a READREG of the dropped address.
        if (m_gapOpen) {
            m_gaps.push_back(std::chrono::duration<double, std::milli>(now - m_gapFrom).count());
            m_gapOpen = false;
        }
        m_lastHeard = now;
        if (m_silent) return {};
        // A forced status answers every command with that status and an empty payload.
        if (m_status != 0) return {GvcpAck(m_status, gvcp::AckCodeOf(cmd), id, {})};
        switch (cmd) {
            case gvcp::kReadRegCmd: {
                if (d.size() >= 12) {
                    // Only the first address of the command is checked for a fault.
                    auto fault = m_readFaults.find(gvcp::GetU32(&d[8]));
                    if (fault != m_readFaults.end()) {
                        if (fault->second == kNoAnswer) return {};
                        return {GvcpAck(fault->second, gvcp::kReadRegAck, id, {})};
                    }
                }
                Bytes values;
                // Each 4-byte address yields a 4-byte value, e.g. a 16-byte command with two
                // addresses gets an 8-byte payload.
                for (size_t i = 8; i + 4 <= d.size(); i += 4) {
                    Bytes v = U32Bytes(m_regs[gvcp::GetU32(&d[i])]);
                    values.insert(values.end(), v.begin(), v.end());
                }
                return {GvcpAck(0, gvcp::kReadRegAck, id, values)};
            }
            case gvcp::kWriteRegCmd: {
                if (d.size() >= 12) {
                    auto refused = m_refusedWrites.find(gvcp::GetU32(&d[8]));
                    // Only the first address is checked; a refused write changes no register.
                    if (refused != m_refusedWrites.end()) return {GvcpAck(refused->second, gvcp::kWriteRegAck, id, {})};
                }
                uint16_t index = 0;
                // Address/value pairs of 8 bytes each; `index` counts the pairs written, and the
                // ack reports it in its last byte, e.g. two pairs give {0,0,0,2}.
                for (size_t i = 8; i + 8 <= d.size(); i += 8, ++index)
                    m_regs[gvcp::GetU32(&d[i])] = gvcp::GetU32(&d[i + 4]);
                return {GvcpAck(0, gvcp::kWriteRegAck, id, {0, 0, 0, static_cast<uint8_t>(index)})};
            }
            case gvcp::kReadMemCmd: {
                // The address is at bytes 8–11 and the count at bytes 14–15. The ack echoes the
                // address, then the bytes from `ByteAt`.
                const uint32_t a = gvcp::GetU32(&d[8]);
                const uint16_t n = gvcp::GetU16(&d[14]);
                Bytes p = U32Bytes(a);
                for (uint32_t i = 0; i < n; ++i) p.push_back(ByteAt(a + i));
                return {GvcpAck(0, gvcp::kReadMemAck, id, p)};
            }
            case gvcp::kWriteMemCmd: {
                const uint32_t a = gvcp::GetU32(&d[8]);
                // Data follows the address at byte 12. The count is capped by `m_writeLimit`, and
                // bytes outside `m_mem` are skipped but still counted in the ack's 16-bit length.
                uint32_t n = static_cast<uint32_t>(d.size() - 12);
                if (n > m_writeLimit) n = m_writeLimit;
                for (uint32_t i = 0; i < n; ++i)
                    if (a + i >= kMemBase && a + i - kMemBase < m_mem.size()) m_mem[a + i - kMemBase] = d[12 + i];
                Bytes p{0, 0};
                p.push_back(static_cast<uint8_t>(n >> 8));
                p.push_back(static_cast<uint8_t>(n));
                return {GvcpAck(0, gvcp::kWriteMemAck, id, p)};
            }
            default:
                // Any other command gets not-implemented with its matching ack code.
                return {GvcpAck(gvcp::kStatusNotImplemented, gvcp::AckCodeOf(cmd), id, {})};
        }
    }
    // The memory window takes precedence, then the URL bytes starting at `kRegFirstUrl`; any other
    // address reads 0.
    uint8_t ByteAt(uint32_t a) {
        if (a >= kMemBase && a - kMemBase < m_mem.size()) return m_mem[a - kMemBase];
        if (a >= gvcp::kRegFirstUrl && a < gvcp::kRegFirstUrl + m_url.size()) return m_url[a - gvcp::kRegFirstUrl];
        return 0;
    }

public:
    // WRITEREG to this address is answered with the status and not carried out.
    void RefuseWrite(uint32_t address, uint16_t status) {
        std::lock_guard<std::mutex> l(m_mutex);
        // Status 0 removes the refusal.
        if (status) m_refusedWrites[address] = status;
        else m_refusedWrites.erase(address);
    }
    // READREG of this address is answered with the status (kNoAnswer: not at all); 0 clears.
    static constexpr uint32_t kNoAnswer = 0x10000;
    void FailRead(uint32_t address, uint32_t status) {
        std::lock_guard<std::mutex> l(m_mutex);
        if (status) m_readFaults[address] = status;
        else m_readFaults.erase(address);
    }
    // READREG commands of this address received so far.
    size_t CountReads(uint32_t address) {
        size_t n = 0;
        for (const Bytes& d : m_peer.Received())
            if (d.size() >= 12 && gvcp::GetU16(&d[2]) == gvcp::kReadRegCmd && gvcp::GetU32(&d[8]) == address) ++n;
        return n;
    }
    // The next count READREGs of this address are lost on their way in: neither heard nor answered.
    void DropReads(uint32_t address, uint32_t count) {
        std::lock_guard<std::mutex> l(m_mutex);
        // Replaces any remaining count for the address. A count of 0 leaves an entry that drops
        // nothing, because `Answer` requires a count above zero.
        m_drops[address] = count;
    }
    // For each run of dropped reads: the time from the last command heard before it to the first
    // heard after it, the silence the camera saw.
    std::vector<double> LostReadGapsMs() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_gaps;
    }
    // When each READREG of this address arrived, dropped ones too.
    std::vector<std::chrono::steady_clock::time_point> ReadTimes(uint32_t address) {
        std::lock_guard<std::mutex> l(m_mutex);
        std::vector<std::chrono::steady_clock::time_point> t;
        for (const auto& r : m_readTimes)
            if (r.first == address) t.push_back(r.second);
        return t;
    }
    // Serves this text as the description.
    void SetDescription(const std::string& xml) {
        std::lock_guard<std::mutex> l(m_mutex);
        std::memcpy(&m_mem[kDescriptionOffset], xml.data(), xml.size());
        // Reads are rounded up: the tail of a longer description set before must not follow it.
        m_mem[kDescriptionOffset + xml.size()] = 0;
        char url[64];
        // Hex address and length, e.g. a 300-byte text gives "Local:fake.xml;18000;12c". The copy
        // keeps the terminating NUL in `m_url`.
        std::snprintf(url, sizeof(url), "Local:fake.xml;%x;%zx", kMemBase + kDescriptionOffset, xml.size());
        m_url.assign(url, url + std::strlen(url) + 1);
    }
    void SetUrl(const std::string& url) {
        std::lock_guard<std::mutex> l(m_mutex);
        // Unlike `SetDescription`, this copies no terminating NUL.
        m_url.assign(url.begin(), url.end());
    }

private:
    std::mutex m_mutex;
    std::map<uint32_t, uint32_t> m_regs;
    std::map<uint32_t, uint16_t> m_refusedWrites;
    std::map<uint32_t, uint32_t> m_readFaults;
    Bytes m_mem;
    Bytes m_url;
    bool m_silent = false;
    uint16_t m_status = 0;
    uint32_t m_writeLimit = 0xFFFFFFFF;
    std::map<uint32_t, uint32_t> m_drops;
    // Recorded before the drop check, so dropped reads appear here too.
    std::vector<std::pair<uint32_t, std::chrono::steady_clock::time_point>> m_readTimes;
    std::chrono::steady_clock::time_point m_lastHeard{};
    std::chrono::steady_clock::time_point m_gapFrom{};
    bool m_gapOpen = false;
    std::vector<double> m_gaps;
    ScriptedUdpPeer m_peer;  // last: its thread stops before the model goes
};

#endif
