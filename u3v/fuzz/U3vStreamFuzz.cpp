// Fuzzes a USB3 stream frame's leader and trailer as the receiver reads them:
// the first byte splits the rest into the leader transfer and the trailer
// transfer, each an exact copy, and a matching pair becomes the frame record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BasicComponent/U3vStreamPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace u3v;
    if (size < 1) return 0;
    const size_t split = size > 1 ? data[0] % size : 0;
    const std::vector<uint8_t> leaderBytes(data + 1, data + 1 + (split > size - 1 ? size - 1 : split));
    const std::vector<uint8_t> trailerBytes(data + 1 + leaderBytes.size(), data + size);
    LeaderInfo leader;
    TrailerInfo trailer;
    const uint32_t l = ParseGenericLeader(leaderBytes.data(), leaderBytes.size(), &leader);
    const uint32_t t = ParseGenericTrailer(trailerBytes.data(), trailerBytes.size(), &trailer);
    if (l == LM_OK && t == LM_OK && leader.blockId == trailer.blockId) {
        const U3V_FRAME_INFO_T info = MakeFrameInfo(leader, trailer);
        volatile uint32_t width = info.nWidth;
        (void)width;
    }
    return 0;
}
