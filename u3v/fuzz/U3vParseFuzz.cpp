// Device-supplied bytes through every parser of the control half: configuration
// descriptors, GenCP acknowledges, manifest entries, zipped descriptions and
// the byte-order-mark removal; stream leaders and trailers, upgrade replies.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BasicComponent/DescriptionFile.h"
#include "BasicComponent/GenCpPacket.h"
#include "BasicComponent/U3vDescriptors.h"
#include "BasicComponent/U3vStreamPacket.h"
#include "BasicComponent/Upgrade/UsbUpgradePacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace u3v;
    // A writable copy is needed because DeleteBOM below moves bytes in place, and the input itself
    // is const.
    std::vector<uint8_t> bytes(data, data + size);

    DescriptorScan scan{};
    // nDevInfoPos is read only after a successful scan, when it points at a device-information
    // descriptor.
    if (ParseConfigure(bytes.data(), bytes.size(), &scan))
        for (unsigned i = 0; i < kDevInfoStringCount; ++i)
            DevInfoStringIndex(bytes.data(), bytes.size(), scan.nDevInfoPos, i);
    HasU3vControlInterface(bytes.data(), bytes.size());

    GenCpHeader h;
    ParseHeader(bytes.data(), bytes.size(), &h);
    // ParseManifestEntry takes no length, so it only gets inputs that hold a whole entry.
    if (bytes.size() >= kManifestEntrySize)
        ParseManifestEntry(bytes.data());

    // A fixed 64 KiB output lets larger unpacked entries reach the LM_E_FRAMEBUF_SMALL path.
    std::vector<uint8_t> out(1 << 16);
    uint32_t length = 0;
    GetXmlDataFromZipData(bytes.data(), static_cast<uint32_t>(bytes.size()), out.data(),
                          static_cast<uint32_t>(out.size()), &length);
    // When a mark and a declaration are found, the leader, trailer and upgrade parsers below
    // receive the shifted bytes.
    DeleteBOM(bytes.data(), static_cast<uint32_t>(bytes.size()));

    LeaderInfo leader;
    ParseGenericLeader(bytes.data(), bytes.size(), &leader);
    TrailerInfo trailer;
    ParseGenericTrailer(bytes.data(), bytes.size(), &trailer);
    UpgradeReply reply;
    ParseUpgradeReply(bytes.data(), static_cast<int>(bytes.size()), &reply);
    UpgradeChecksum(bytes.data(), bytes.size());
    return 0;
}
