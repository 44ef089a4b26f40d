// A device register space in memory, for driving node maps without a camera.
#pragma once

#include <GenApi/GenApi.h>

#include <cstring>
#include <map>
#include <vector>

// A port over a sparse map from byte addresses to bytes. Read and Write count every call and can
// throw failWith as an int, while put and get let tests set and inspect bytes without touching the
// counters or failing.
class MemoryPort : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    // The read is counted before the failure check, so failed attempts count too. Each byte not
    // yet stored reads as fill.
    void Read(void* buf, int64_t address, int64_t length) override
    {
        ++reads;
        if (failWith)
            throw failWith;
        auto* b = static_cast<uint8_t*>(buf);
        for (int64_t i = 0; i < length; ++i) {
            auto it = bytes.find(address + i);
            b[i] = it == bytes.end() ? fill : it->second;
        }
    }
    // A failing write is counted but changes neither the bytes nor the last-write fields.
    void Write(const void* buf, int64_t address, int64_t length) override
    {
        ++writes;
        if (failWith)
            throw failWith;
        lastWriteAddress = address;
        lastWriteLength = length;
        const auto* b = static_cast<const uint8_t*>(buf);
        for (int64_t i = 0; i < length; ++i)
            bytes[address + i] = b[i];
    }
    void put(int64_t address, std::vector<uint8_t> data)
    {
        for (size_t i = 0; i < data.size(); ++i)
            bytes[address + static_cast<int64_t>(i)] = data[i];
    }
    // Unlike Read, never-written bytes come back as 0 whatever fill holds.
    std::vector<uint8_t> get(int64_t address, size_t length) const
    {
        std::vector<uint8_t> out(length);
        for (size_t i = 0; i < length; ++i) {
            auto it = bytes.find(address + static_cast<int64_t>(i));
            out[i] = it == bytes.end() ? 0 : it->second;
        }
        return out;
    }

    std::map<int64_t, uint8_t> bytes;
    int reads = 0;
    int writes = 0;
    // Stays -1 until a write succeeds.
    int64_t lastWriteAddress = -1;
    int64_t lastWriteLength = 0;
    uint8_t fill = 0;  // what never-written bytes read as
    int failWith = 0;  // thrown as an integer by every access when non-zero
};
