// The node map's port: access mode, missing callbacks, and what reaches the callbacks.
#include <gtest/gtest.h>

#include <cstring>

#include "CGigEVisionTranslayer.h"

namespace {

// What the most recent callback was handed, plus how many times it was called.
struct Seen {
    uint64_t address = 0;
    uint32_t length = 0;
    int calls = 0;
};

// Has the read/write callback signature and treats user as a Seen. It fills length bytes with 0x5A
// so the test can see the callback wrote into the caller's buffer.
void Record(uint64_t address, uint32_t length, uint8_t* buffer, void* user) {
    auto* s = static_cast<Seen*>(user);
    s->address = address;
    s->length = length;
    s->calls++;
    std::memset(buffer, 0x5A, length);
}

TEST(GevPort, ReadWriteAccessWhateverTheCallbacks) {
    CGigEVisionTranslayer port;
    EXPECT_EQ(port.GetAccessMode(), GenApi::RW);
    EXPECT_EQ(static_cast<int>(port.GetAccessMode()), 4);
}

TEST(GevPort, MissingCallbackThrowsTheResourceCode) {
    CGigEVisionTranslayer port;
    uint8_t buf[4];
    try {
        // With no callback registered, the test expects a plain int to be thrown rather than an
        // exception object, so it catches int.
        port.Read(buf, 0x100, 4);
        FAIL() << "no throw";
    } catch (int code) {
        EXPECT_EQ(static_cast<uint32_t>(code), 0x80000006u);
    }
    EXPECT_THROW(port.Write(buf, 0x100, 4), int);
}

TEST(GevPort, AccessesReachTheirCallbacksWithLengthCutTo32Bits) {
    CGigEVisionTranslayer port;
    Seen reads, writes;
    port.RegisterReadCB(&Record, &reads);
    port.RegisterWriteCB(&Record, &writes);
    uint8_t buf[8] = {};
    // The address is 64-bit and the test expects it to reach the callback whole, as 0x123456789.
    port.Read(buf, 0x123456789ll, 8);
    EXPECT_EQ(reads.address, 0x123456789ull);
    EXPECT_EQ(reads.length, 8u);
    EXPECT_EQ(buf[7], 0x5A);
    // The length 0x100000004 does not fit in the callback's uint32_t; the test expects the top
    // bits dropped, so the callback sees 4.
    port.Write(buf, 0x20, 0x100000004ll);
    EXPECT_EQ(writes.length, 4u);
    EXPECT_EQ(writes.calls, 1);
    EXPECT_EQ(reads.calls, 1);
}

}  // namespace
