// Fuzzes the event channel as the event thread reads it: the item count a
// datagram promises and holds, every item's event id, and the acknowledge.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GvcpProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy lets the sanitizer see any read past the datagram.
    const std::vector<uint8_t> datagram(data, data + size);
    const uint32_t items = gvcp::EventItemCount(datagram.data(), datagram.size());
    if (size >= gvcp::kHeaderSize) {
        const size_t itemSize = gvcp::EventItemSizeOf(datagram.data());
        if (gvcp::kHeaderSize + size_t(items) * itemSize > size) __builtin_trap();  // counted items beyond the bytes
        uint8_t ack[gvcp::kEventAckSize];
        gvcp::BuildEventAck(ack, datagram.data());
        if (ack[6] != datagram[6] || ack[7] != datagram[7]) __builtin_trap();
    } else if (items != 0) {
        __builtin_trap();
    }
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < items; ++i) sum = sum + gvcp::EventIdOf(datagram.data(), i);
    return 0;
}
