// Fuzzes the parsers that read device-supplied bytes: acknowledges, discovery
// answers, the description URL and upgrade answers.
#include <cstddef>
#include <cstdint>

#include "DescriptionLocation.h"
#include "GvcpProtocol.h"
#include "UpgradeProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    _LM_DEVICE_INFO_ device;
    gvcp::ParseDiscoveryAck(data, size, 1, 2, 3, &device);
    gvcp::AckHeader h;
    if (gvcp::ParseAckHeader(data, size, &h)) (void)gvcp::AckAnswers(data, size, gvcp::kReadMemCmd, h.ackId);
    _LM_XML_STORE_INFO_ record{};
    if (gvcp::ParseLocalUrl(reinterpret_cast<const char*>(data), size, &record) == 0) {
        if (record.chFileName[sizeof(record.chFileName) - 1] != 0) __builtin_trap();
        if (record.nLength % 4 != 0) __builtin_trap();
    }
    upg::Answer a;
    (void)upg::ParseAnswer(data, size, &a);
    return 0;
}
