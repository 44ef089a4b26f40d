/*
 * Simulates a USB3 Vision camera behind the USB backend interfaces. A Camera keeps a register
 * memory map of regions keyed by base address, built from its config. GenCP read and write
 * commands arrive as bulk-out data; their acknowledges queue until bulk-in reads take them. Queued
 * stream transfers receive frames, cut into leader, payload and trailer chunks, when the bus
 * pumps. Counters in m_faults alter acknowledges, frames, transfers and a vendor firmware-upgrade
 * exchange. SimDevice, SimHandle and SimTransfer adapt one shared Camera to the device, handle and
 * transfer interfaces. Bus lists the cameras and wakes event waiters through a sequence number
 * each camera bumps by its notify callback. Camera state is guarded by its m_mutex.
 */
#include "U3vSimCamera.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "BasicComponent/GenCpPacket.h"
#include "BasicComponent/U3vProtocol.h"
#include "BasicComponent/U3vStreamPacket.h"
#include "SimDescription.h"

namespace u3vsim {

using namespace u3v;

namespace {

// Indexes 1 to 3 are the device descriptor's string indexes. The device-info strings take
// kDevInfoStringCount consecutive indexes from 4, and StringAscii maps every one of them back to a
// config field.
constexpr uint8_t kStrManufacturer = 1, kStrProduct = 2, kStrSerial = 3, kStrDevInfoFirst = 4;

void Put(std::vector<uint8_t>* b, std::initializer_list<uint8_t> bytes) {
    b->insert(b->end(), bytes);
}

// Copies at most 63 bytes and writes no terminator. The text slots are 0x40 apart in a zero-filled
// buffer, so at least one zero byte always ends the string within its slot, and longer text is
// cut.
void PutText(std::vector<uint8_t>* bytes, size_t at, const std::string& text) {
    std::memcpy(bytes->data() + at, text.data(), std::min<size_t>(text.size(), 63));
}

}  // namespace

CameraConfig::CameraConfig() : vendorId(kMakerVendorId) {}

// The memory map is built here, so registers, the device file and the payload size exist before
// any call reaches the camera.
Camera::Camera(CameraConfig config) : m_config(std::move(config)) { BuildMemory(); }

// The vendor and product ids are written low byte first. The three string indexes are the kStr
// constants that StringAscii answers, and the descriptor announces one configuration.
std::vector<uint8_t> Camera::DeviceDescriptorBytes() const {
    std::vector<uint8_t> d;
    Put(&d, {18, 1, 0x00, 0x03, m_config.deviceClass, m_config.deviceSubClass,
             m_config.deviceProtocol, 9, static_cast<uint8_t>(m_config.vendorId),
             static_cast<uint8_t>(m_config.vendorId >> 8), static_cast<uint8_t>(m_config.productId),
             static_cast<uint8_t>(m_config.productId >> 8), 0x00, 0x01, kStrManufacturer,
             kStrProduct, kStrSerial, 1});
    return d;
}

// A raw descriptor in the config is returned unchanged, without the total-length patch at the end.
std::vector<uint8_t> Camera::ConfigDescriptorBytes() const {
    if (!m_config.rawConfigDescriptor.empty())
        return m_config.rawConfigDescriptor;
    std::vector<uint8_t> c;
    // Each endpoint descriptor is followed by its SuperSpeed companion descriptor, so every
    // endpoint adds 7 + 6 = 13 bytes.
    auto endpoint = [&](uint8_t address) {
        Put(&c, {7, kDescTypeEndpoint, address, 0x02, 0x00, 0x04, 0});
        Put(&c, {6, kDescTypeSsEndpointCompanion, 15, 0, 0, 0});
    };
    // A boot loader shows a single vendor-class interface carrying the two control endpoints, with
    // no interface association and no stream.
    if (m_config.bootLoader) {
        Put(&c, {9, kDescTypeConfiguration, 0, 0, 1, 1, 0, 0x80, 0x70});
        Put(&c, {9, kDescTypeInterface, 0, 0, 2, 0xFF, 0x00, 0x00, 0});
        endpoint(kCtrlInEp);
        endpoint(kCtrlOutEp);
    } else {
        // The vendor interface is not counted here; when it is added, the ++c[4] below raises the
        // configuration's interface count, which the first Put placed at index 4.
        const uint8_t interfaces = m_config.eventInterface ? 3 : 2;
        Put(&c, {9, kDescTypeConfiguration, 0, 0, interfaces, 1, 0, 0x80, 0x70});
        Put(&c, {8, kDescTypeInterfaceAssociation, 0, interfaces, kU3vInterfaceClass,
                 kU3vInterfaceSubClass, 0, 0});
        Put(&c, {9, kDescTypeInterface, 0, 0, 2, kU3vInterfaceClass, kU3vInterfaceSubClass,
                 kU3vProtocolControl, 0});
        // Device info: GenCP 1.0, USB3 Vision 1.0, eight string indexes, speeds.
        Put(&c, {20, kDescTypeClassSpecific, kU3vDeviceInfoSubtype, 0, 0, 1, 0, 0, 0, 1, 0});
        for (uint8_t i = 0; i < kDevInfoStringCount; ++i)
            c.push_back(static_cast<uint8_t>(kStrDevInfoFirst + i));
        c.push_back(0x0F);
        endpoint(kCtrlInEp);
        endpoint(kCtrlOutEp);
        // Interface numbers run control 0, then event 1 if present, then stream, then the vendor
        // interface right after the stream.
        uint8_t number = 1;
        if (m_config.eventInterface) {
            Put(&c, {9, kDescTypeInterface, number++, 0, 1, kU3vInterfaceClass,
                     kU3vInterfaceSubClass, kU3vProtocolEvent, 0});
            endpoint(kEventEp);
        }
        Put(&c, {9, kDescTypeInterface, number, 0, 1, kU3vInterfaceClass, kU3vInterfaceSubClass,
                 kU3vProtocolStream, 0});
        endpoint(kStreamEp);
        if (m_config.vendorInterface) {
            ++c[4];
            Put(&c, {9, kDescTypeInterface, static_cast<uint8_t>(number + 1), 0, 2, 0xFF, 0x00, 0x00, 0});
            endpoint(kVendorInEp);
            endpoint(kVendorOutEp);
        }
    }
    // The total length is known only once every descriptor is appended, so it is patched into
    // bytes 2 and 3, low byte first. A boot loader's 9 + 9 + 2 × 13 = 44 bytes give 44 and 0.
    c[2] = static_cast<uint8_t>(c.size());
    c[3] = static_cast<uint8_t>(c.size() >> 8);
    return c;
}

// The device file must be final before the manifest records its size, and the feature and SIRM
// regions must exist before UpdatePayload writes into them. ABRM, SIRM, features and scratch are
// writable; SBRM, the manifest and the file are read-only to Write.
void Camera::BuildMemory() {
    m_descriptionText = m_config.description.empty() ? DefaultDescription() : m_config.description;
    std::vector<uint8_t> xml(m_descriptionText.begin(), m_descriptionText.end());
    // The BOM is added to the file bytes only, before zipping, so a zipped file carries it inside
    // the archive entry.
    if (m_config.bom)
        xml.insert(xml.begin(), {0xEF, 0xBB, 0xBF});
    m_file = m_config.zipped ? ZipOneFile("u3vsim.xml", xml) : xml;

    // The text slots follow at 0x40 intervals from 0x04, matching the StringReg addresses of the
    // description.
    std::vector<uint8_t> abrm(0x200, 0);
    PutU32(abrm.data() + kAbrmGenCpVersion, 0x00010000);
    PutText(&abrm, 0x04, m_config.vendor);
    PutText(&abrm, 0x44, m_config.model);
    PutText(&abrm, 0x84, m_config.family);
    PutText(&abrm, 0xC4, m_config.version);
    PutText(&abrm, 0x104, m_config.manufacturerInfo);
    PutText(&abrm, 0x144, m_config.serial);
    PutText(&abrm, 0x184, m_config.userName);
    PutU64(abrm.data() + kAbrmDeviceCapability, 0x1);
    PutU32(abrm.data() + kAbrmMaxDeviceResponseTime, 200);
    PutU64(abrm.data() + kAbrmManifestTableAddress, kManifestBase);
    PutU64(abrm.data() + kAbrmSbrmAddress, kSbrmBase);
    // ABRM is writable as a region, but Write refuses the text slots from the manufacturer name up
    // to the user name, so only the user name and the other registers take writes.
    m_regions[0] = {abrm, true};

    std::vector<uint8_t> sbrm(0x40, 0);
    PutU32(sbrm.data() + kSbrmU3vVersion, 0x00010000);
    PutU64(sbrm.data() + kSbrmU3vcpCapability, 0);
    PutU32(sbrm.data() + kSbrmMaxCmdTransferLength, m_config.maxCmdTransfer);
    PutU32(sbrm.data() + kSbrmMaxAckTransferLength, m_config.maxAckTransfer);
    PutU64(sbrm.data() + kSbrmSirmAddress, kSirmBase);
    m_regions[kSbrmBase] = {sbrm, false};

    std::vector<uint8_t> sirm(0x40, 0);
    // The alignment exponent is stored shifted into its field of the info register.
    PutU32(sirm.data() + kSirmInfo, m_config.alignmentLog2 << kSirmAlignmentShift);
    PutU32(sirm.data() + kSirmRequiredLeaderSize, kImageLeaderLength);
    PutU32(sirm.data() + kSirmRequiredTrailerSize, kImageTrailerLength);
    m_regions[kSirmBase] = {sirm, true};

    // The manifest holds a count of 1 followed by one entry pointing at kFileBase, with the file
    // type set by the zipped flag and the size of m_file.
    std::vector<uint8_t> manifest(kManifestEntryCountSize + kManifestEntrySize, 0);
    PutU64(manifest.data(), 1);
    uint8_t* e = manifest.data() + kManifestEntryCountSize;
    PutU32(e, 0x00010000);  // file version 1.0.0
    PutU32(e + kManifestEntryFileInfo,
           (m_config.zipped ? kFileTypeZip : kFileTypeXml) << kManifestFileTypeShift);
    PutU64(e + kManifestEntryAddress, kFileBase);
    PutU64(e + kManifestEntrySizeField, m_file.size());
    m_regions[kManifestBase] = {manifest, false};
    m_regions[kFileBase] = {m_file, false};

    // Feature offsets are relative to kFeatureBase. The pixel format default is Mono8 from the
    // description, and the exposure default of 10000 lies within the description's range of 10 to
    // 1000000.
    std::vector<uint8_t> features(0x40, 0);
    PutU32(features.data() + (kRegWidth - kFeatureBase), m_config.width);
    PutU32(features.data() + (kRegHeight - kFeatureBase), m_config.height);
    PutU32(features.data() + (kRegPixelFormat - kFeatureBase), 0x01080001);
    PutU32(features.data() + (kRegExposureTime - kFeatureBase), 10000);
    m_regions[kFeatureBase] = {features, true};
    m_regions[kScratchBase] = {std::vector<uint8_t>(kScratchSize, 0), true};
    // For a 640 × 480 Mono8 image, UpdatePayload stores 640 × 480 × 8 / 8 = 307200.
    UpdatePayload();
}

// upper_bound finds the first region whose base is above address, and stepping back gives the
// region whose base is at or below it. Ranges that run past that region's end are refused, so an
// access never spans two regions or reaches a gap. With a 20-byte region at B, address B + 10 and
// length 4 give offset 10, while length 12 returns null.
Camera::Region* Camera::Find(uint64_t address, uint32_t length, uint64_t* offset) {
    auto it = m_regions.upper_bound(address);
    if (it == m_regions.begin())
        return nullptr;
    --it;
    const uint64_t at = address - it->first;
    if (at + length > it->second.bytes.size())
        return nullptr;
    *offset = at;
    return &it->second;
}

// Takes no lock. The callers shown either hold m_mutex or run in the constructor.
uint16_t Camera::Read(uint64_t address, uint32_t length, uint8_t* out) {
    uint64_t at = 0;
    Region* r = Find(address, length, &at);
    if (!r)
        return kGenCpStatusInvalidAddress;
    std::memcpy(out, r->bytes.data() + at, length);
    return kGenCpStatusSuccess;
}

// The checks run in order: the address range, then the region's writable flag and the PayloadSize
// register, then the ABRM text slots. After copying, AfterWrite runs once for each 4-byte-aligned
// word the write touches. Four bytes written 2 bytes into a word reach that word and the next.
uint16_t Camera::Write(uint64_t address, const uint8_t* data, uint32_t length) {
    uint64_t at = 0;
    Region* r = Find(address, length, &at);
    if (!r)
        return kGenCpStatusInvalidAddress;
    // The ABRM check refuses any write that overlaps the span from the manufacturer name up to the
    // user name, even one that also reaches the user name.
    if (!r->writable || (address >= kRegPayloadSize && address < kRegPayloadSize + 4))
        return kGenCpStatusWriteProtect;
    // The bootstrap texts up to the user-defined name are the device's own.
    if (address < kAbrmUserDefinedName && address + length > kAbrmManufacturerName)
        return kGenCpStatusWriteProtect;
    std::memcpy(r->bytes.data() + at, data, length);
    for (uint64_t a = address & ~3ull; a < address + length; a += 4)
        AfterWrite(a);
    return kGenCpStatusSuccess;
}

// Width, height and pixel format writes recompute the payload size. Any value written to the start
// or stop register starts or stops acquisition. Stopping, or any write to SIRM control, drops the
// chunks of the current frame, so the next stream transfer begins a fresh frame with its leader.
void Camera::AfterWrite(uint64_t address) {
    if (address == kRegWidth || address == kRegHeight || address == kRegPixelFormat) {
        UpdatePayload();
    } else if (address == kRegAcquisitionStart) {
        m_acquiring = true;
    } else if (address == kRegAcquisitionStop) {
        m_acquiring = false;
        m_chunks.clear();
    } else if (address == kSirmBase + kSirmControl) {
        m_chunks.clear();  // a frame under way is abandoned either way
    }
}

// Bits per pixel come from the third byte of the pixel format. RGB8's 0x02180014 gives 0x18, so
// 24, and 640 × 480 yields 921600 bytes. The feature register and SIRM's required payload size
// receive the same value.
void Camera::UpdatePayload() {
    uint8_t b[4];
    Read(kRegWidth, 4, b);
    const uint64_t w = GetU32(b);
    Read(kRegHeight, 4, b);
    const uint64_t h = GetU32(b);
    Read(kRegPixelFormat, 4, b);
    const uint64_t bits = (GetU32(b) >> 16) & 0xFF;
    StorePayloadSize(static_cast<uint32_t>(w * h * bits / 8));
}

// Lets a test announce a payload size other than the computed one. The next width, height or pixel
// format write through Write computes it anew.
void Camera::SetPayloadSize(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    StorePayloadSize(bytes);
}

// Takes no lock. It relies on BuildMemory having created both regions, since the results of Find
// are not checked.
void Camera::StorePayloadSize(uint32_t bytes) {
    uint64_t at = 0;
    Region* f = Find(kRegPayloadSize, 4, &at);
    PutU32(f->bytes.data() + at, bytes);
    Region* s = Find(kSirmBase + kSirmRequiredPayloadSize, 8, &at);
    PutU64(s->bytes.data() + at, bytes);
}

// Reads outside the map give 0, because Read leaves the zeroed buffer untouched on failure.
uint32_t Camera::ReadRegister(uint64_t address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint8_t b[4] = {};
    Read(address, 4, b);
    return GetU32(b);
}

// Writes the register directly, past write protection and AfterWrite, so a width set here leaves
// the payload size as it was. Unknown addresses are ignored. The notify still runs, so waiters on
// the bus check again, for example after SIRM control is enabled.
void Camera::WriteRegister(uint64_t address, uint32_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    uint64_t at = 0;
    if (Region* r = Find(address, 4, &at))
        PutU32(r->bytes.data() + at, value);
    if (m_notify)
        m_notify();
}

// The records carry the request id as received, before any wrongRequestId change.
std::vector<CommandRecord> Camera::Commands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

// The notify runs after the lock is released. A later pump completes every queued stream transfer
// with NO_DEVICE, and GetDeviceList no longer lists the camera.
void Camera::Unplug() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gone = true;
    }
    if (m_notify)
        m_notify();
}

// Drops queued acknowledges so answers given before the unplug are not read afterwards. Claims,
// halts and register contents are kept.
void Camera::Replug() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gone = false;
        m_acks.clear();
    }
    if (m_notify)
        m_notify();
}

bool Camera::unplugged() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_gone;
}

bool Camera::acquiring() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_acquiring;
}

uint32_t Camera::framesSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesSent;
}

// Block ids of the frames that BuildFrame changed through the frame fault counters.
std::vector<uint64_t> Camera::AlteredFrames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alteredFrames;
}

// ---- stream -----------------------------------------------------------------

void Camera::FillImage(uint64_t blockId, uint8_t* out, size_t n) {
    // The pattern depends on position and block id, so consecutive frames differ. For block 2,
    // byte 0 is 14 and byte 1 is 13 + 14 = 27.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 13 + (i >> 10) + blockId * 7);
}

// Frames flow only while acquisition has started and SIRM control holds the enable value; either
// alone is not enough.
bool Camera::Streaming() {
    uint8_t b[4];
    return m_acquiring && Read(kSirmBase + kSirmControl, 4, b) == kGenCpStatusSuccess &&
           GetU32(b) == kSirmControlEnable;
}

// One frame as the camera sends it with the transfer sizes the host set in SIRM.
void Camera::BuildFrame() {
    // A read that fails leaves 0, so a frame built against missing registers gets zero sizes.
    auto reg = [this](uint64_t address) {
        uint8_t b[4] = {};
        Read(address, 4, b);
        return GetU32(b);
    };
    const uint32_t payload = reg(kSirmBase + kSirmRequiredPayloadSize);
    const uint32_t size = reg(kSirmBase + kSirmPayloadTransferSize);
    // The count of full transfers is capped so they never exceed the payload; a size of 0 means no
    // full transfers. Payload 307200, size 65536 and a host count of 10 give min(10, 4) = 4, which
    // covers 262144 bytes and leaves 45056 for the final transfers.
    const uint32_t count = size ? std::min(reg(kSirmBase + kSirmPayloadTransferCount), payload / size) : 0;
    const uint32_t final1 = reg(kSirmBase + kSirmPayloadFinalTransfer1Size);
    const uint32_t final2 = reg(kSirmBase + kSirmPayloadFinalTransfer2Size);
    // The id advances for every frame built, including altered ones and ones whose payload is
    // reused.
    const uint64_t block = m_nextBlockId++;
    const std::vector<uint32_t> key = {payload, size, count, final1, final2};
    std::vector<std::vector<uint8_t>> pieces;
    // Reuse needs repeatImage, unchanged transfer settings and at least one chunk between the
    // previous frame's first and last. The pieces are moved out of m_chunks, which is cleared just
    // below anyway. Altered frames clear m_repeatKey, and stopping or writing SIRM control clears
    // m_chunks, so neither case reuses anything.
    if (m_config.repeatImage && key == m_repeatKey && m_chunks.size() > 2)
        pieces.assign(std::make_move_iterator(m_chunks.begin() + 1),
                      std::make_move_iterator(m_chunks.end() - 1));  // the last frame's payload
    const bool reuse = !pieces.empty();
    m_repeatKey = key;
    std::vector<uint8_t> image(reuse ? 0 : payload);
    if (!reuse)
        FillImage(m_config.repeatImage ? 1 : block, image.data(), image.size());

    m_chunks.clear();
    m_chunk = 0;
    std::vector<uint8_t> leader(kImageLeaderLength, 0);
    // The leader holds its length at 6 and the block id at 8, the payload type at 18, a value
    // derived from the block id at 20, then the pixel format, width, height and offsets at 28 to
    // 44, all read from the current registers.
    PutU32(leader.data(), kLeaderMagic);
    PutU16(leader.data() + 6, kImageLeaderLength);
    PutU64(leader.data() + 8, block);
    uint16_t type = kPayloadTypeImage;
    // This counter is consumed on every frame, without regard to frameFaultsFrom, and does not
    // mark the frame as altered.
    if (m_faults.badPayloadType > 0) {
        --m_faults.badPayloadType;
        type = 2;
    }
    PutU16(leader.data() + 18, type);
    PutU64(leader.data() + 20, block * 1000003ull);
    PutU32(leader.data() + 28, reg(kRegPixelFormat));
    PutU32(leader.data() + 32, reg(kRegWidth));
    PutU32(leader.data() + 36, reg(kRegHeight));
    PutU32(leader.data() + 40, reg(kRegOffsetX));
    PutU32(leader.data() + 44, reg(kRegOffsetY));
    m_chunks.push_back(std::move(leader));
    if (reuse) {
        for (auto& piece : pieces)
            m_chunks.push_back(std::move(piece));
    } else {
        size_t at = 0;
        for (uint32_t i = 0; i < count; ++i, at += size)
            m_chunks.emplace_back(image.begin() + static_cast<long>(at),
                                  image.begin() + static_cast<long>(at + size));
        // The rest goes in the final transfers, padded to their announced sizes.
        for (uint32_t finalSize : {final1, final2}) {
            if (!finalSize)
                continue;
            std::vector<uint8_t> chunk(finalSize, 0);
            // Final transfers are filled with what remains and then padded with zeros. Continuing
            // the example, 45056 bytes remain: a final1 of 40960 takes 40960, and a final2 of 8192
            // takes the last 4096 plus 4096 zeros. Bytes that no transfer covers are not sent.
            const size_t n = std::min<size_t>(finalSize, image.size() - at);
            std::copy(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + n), chunk.begin());
            at += n;
            m_chunks.push_back(std::move(chunk));
        }
    }
    // valid is the byte count the trailer reports, the full payload unless a fault lowers it.
    uint64_t valid = payload;
    bool altered = false;
    // Frames with a block id below frameFaultsFrom are never changed by the counters below.
    const bool faultable = block >= m_faults.frameFaultsFrom;
    // Keeps only the first half of the payload. With 307200 bytes in 65536-byte chunks, chunks 1
    // and 2 stay whole, chunk 3 is cut to 22528 so the total reaches 153600, and every later
    // chunk, the final ones included, is dropped. The trailer added below still follows.
    if (faultable && m_faults.cutFrames > 0) {
        --m_faults.cutFrames;
        altered = true;
        const uint64_t half = payload / 2;
        uint64_t sent = 0;
        size_t keep = 1;
        for (; keep < m_chunks.size() && sent < half; ++keep) {
            const uint64_t n = std::min<uint64_t>(m_chunks[keep].size(), half - sent);
            m_chunks[keep].resize(static_cast<size_t>(n));
            sent += n;
        }
        m_chunks.resize(keep);
        valid = sent;
    }
    // Repeats the last chunk, so the frame carries one transfer more than its sizes announce. It
    // needs something after the leader.
    if (faultable && m_faults.longFrames > 0 && m_chunks.size() > 1) {
        --m_faults.longFrames;
        altered = true;
        m_chunks.push_back(m_chunks.back());
    }
    // The trailer holds its length at 6, the block id at 8, a status at kTrailerStatusOffset, the
    // valid payload size and the height at 28.
    std::vector<uint8_t> trailer(kImageTrailerLength, 0);
    PutU32(trailer.data(), kTrailerMagic);
    PutU16(trailer.data() + 6, kImageTrailerLength);
    PutU64(trailer.data() + 8, block);
    if (faultable && m_faults.badTrailerStatus > 0) {
        --m_faults.badTrailerStatus;
        altered = true;
        PutU16(trailer.data() + kTrailerStatusOffset, m_faults.trailerStatus);
    }
    // Sets the reported size to half the payload even when cutFrames has already lowered it.
    if (faultable && m_faults.shortValidPayload > 0) {
        --m_faults.shortValidPayload;
        altered = true;
        valid = payload / 2;
    }
    PutU64(trailer.data() + kTrailerValidPayloadOffset, valid);
    PutU32(trailer.data() + 28, reg(kRegHeight));
    // Without a trailer, the next frame's leader follows this frame's last payload chunk directly.
    if (faultable && m_faults.missingTrailers > 0) {
        --m_faults.missingTrailers;
        altered = true;
    } else {
        m_chunks.push_back(std::move(trailer));
    }
    if (altered) {
        m_alteredFrames.push_back(block);
        m_repeatKey.clear();  // a later frame does not reuse these chunks
    }
    ++m_framesSent;
}

// actual is set before the atomic status store, so a thread that sees the new status also sees the
// length.
void Camera::Complete(StreamTransfer* t, int status, const uint8_t* data, int n) {
    if (n > 0)
        std::memcpy(t->buffer, data, static_cast<size_t>(n));
    t->actual = n;
    t->status.store(status);
}

// The notify wakes a thread waiting in HandleEvents so it pumps the new transfer.
void Camera::SubmitStream(StreamTransfer* t) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        t->actual = 0;
        t->status.store(kTransferPending);
        m_streamQueue.push_back(t);
    }
    if (m_notify)
        m_notify();
}

// Only a transfer still in the queue can be cancelled. A completed or never-submitted one returns
// false and keeps its status.
bool Camera::CancelStream(StreamTransfer* t) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find(m_streamQueue.begin(), m_streamQueue.end(), t);
        if (it != m_streamQueue.end()) {
            m_streamQueue.erase(it);
            t->status.store(LIBUSB_TRANSFER_CANCELLED);
            found = true;
        }
    }
    if (found && m_notify)
        m_notify();
    return found;
}

// Serves queued transfers in order and stops at the first one it cannot complete, leaving it and
// the rest queued. The cases are checked in order: unplugged, stalled, halting, lost and normal. A
// halted stream stalls every transfer until ClearHalt. stallStream stalls one transfer per count
// without halting. haltStream and errorStream act only while streaming. A frameLimit of 0 means no
// limit.
int Camera::PumpStream() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int done = 0;
    while (!m_streamQueue.empty()) {
        StreamTransfer* t = m_streamQueue.front();
        if (m_gone) {
            Complete(t, LIBUSB_TRANSFER_NO_DEVICE, nullptr, 0);
        } else if (m_streamHalted || m_faults.stallStream > 0) {
            if (!m_streamHalted)
                --m_faults.stallStream;
            Complete(t, LIBUSB_TRANSFER_STALL, nullptr, 0);
        } else if (m_faults.haltStream > 0 && Streaming()) {
            --m_faults.haltStream;
            m_streamHalted = true;
            Complete(t, LIBUSB_TRANSFER_STALL, nullptr, 0);
        } else if (m_faults.errorStream > 0 && Streaming()) {
            --m_faults.errorStream;
            // The piece this transfer should have carried is lost on the way.
            if (m_chunk >= m_chunks.size())
                BuildFrame();
            // The lost piece is skipped, so the next transfer carries the piece after it.
            ++m_chunk;
            Complete(t, LIBUSB_TRANSFER_ERROR, nullptr, 0);
        } else {
            if (!Streaming())
                break;
            if (m_chunk >= m_chunks.size()) {
                if (m_faults.frameLimit && m_framesSent >= m_faults.frameLimit)
                    break;
                BuildFrame();
            }
            // Chunk 0 is the leader and the frame's last chunk is normally the trailer; only the
            // chunks between them count as payload for shortStream.
            const bool payload = m_chunk > 0 && m_chunk + 1 < m_chunks.size();
            const std::vector<uint8_t>& chunk = m_chunks[m_chunk++];
            int n = static_cast<int>(chunk.size());
            // Only half the piece is delivered; the rest is gone, and the next transfer takes the
            // following piece.
            if (payload && m_faults.shortStream > 0) {
                --m_faults.shortStream;
                n /= 2;
            }
            // A piece longer than the buffer fills the buffer and completes with OVERFLOW; the
            // piece still counts as sent.
            if (n > t->length)
                Complete(t, LIBUSB_TRANSFER_OVERFLOW, chunk.data(), t->length);
            else
                Complete(t, LIBUSB_TRANSFER_COMPLETED, chunk.data(), n);
        }
        m_streamQueue.pop_front();
        ++done;
    }
    return done;
}

// Clearing the control-in halt also drops queued acknowledges, so replies from before the stall
// are not read afterwards. Other endpoints are ignored.
void Camera::ClearHalt(uint8_t endpoint) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (endpoint == kStreamEp) {
        m_chunks.clear();  // the next transfer starts a new frame with its leader
        m_streamHalted = false;
    } else if (endpoint == kCtrlInEp) {
        m_ctrlInHalted = false;
        m_acks.clear();
    } else if (endpoint == kCtrlOutEp) {
        m_ctrlOutHalted = false;
    }
}

// The faults apply in order to the real acknowledge: one byte cut, first byte flipped, stale
// copies. Stale copies are made after the first two changes and are due at once, queued ahead of
// the real answer, which is due after delayMs. For request id 5, the stale copies carry 4 and the
// real answer 5.
void Camera::Queue(std::vector<uint8_t> ack, unsigned delayMs) {
    if (m_faults.shortAcks > 0) {
        --m_faults.shortAcks;
        ack.pop_back();
    }
    if (m_faults.badPrefix > 0) {
        --m_faults.badPrefix;
        ack[0] ^= 0xFF;
    }
    if (m_faults.staleAcks > 0) {
        --m_faults.staleAcks;
        // Acknowledges of the command before this one, still in the pipe.
        std::vector<uint8_t> stale = ack;
        PutU16(stale.data() + 10, static_cast<uint16_t>(GetU16(ack.data() + 10) - 1));
        for (int i = 0; i < m_faults.staleAcksPerCommand; ++i)
            m_acks.push_back({stale, std::chrono::steady_clock::now()});
    }
    m_acks.push_back({std::move(ack), std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs)});
}

// A command the camera needs longer for: first pending acknowledges, and the answer later;
// or, late, just the answer.
unsigned Camera::AnswerDelay(uint16_t requestId) {
    if (m_faults.lateAnswers > 0) {
        --m_faults.lateAnswers;
        return m_faults.answerDelayMs;
    }
    if (m_faults.pendingAcks <= 0)
        return 0;
    --m_faults.pendingAcks;
    std::vector<uint8_t> pending(kGenCpHeaderLength + kGenCpPendingAckScdLength);
    BuildPendingAck(pending.data(), requestId, m_faults.pendingMs);
    for (int i = 0; i < m_faults.pendingAcksPerCommand; ++i)
        m_acks.push_back({pending, std::chrono::steady_clock::now()});
    return m_faults.answerDelayMs;
}

// Anything that is not a GenCP command gets no answer and no record. The address is read from
// bytes 12 to 19 when they are present. wrongRequestId changes only the id used in the
// acknowledges. A forced status replaces the real one for a matching address, or for any address
// with kAnyAddress, and the memory access is then skipped. Unknown commands get a not-implemented
// acknowledge with the command id plus one.
void Camera::HandleCommand(const uint8_t* data, int length) {
    GenCpHeader h;
    if (!ParseHeader(data, static_cast<size_t>(length), &h) || h.prefix != kGenCpPrefix)
        return;  // not a GenCP command: a device ignores it
    const uint64_t address = length >= 20 ? GetU64(data + 12) : 0;
    uint16_t requestId = h.requestId;
    if (m_faults.wrongRequestId > 0) {
        --m_faults.wrongRequestId;
        requestId = static_cast<uint16_t>(requestId + 7);
    }
    uint16_t status = kGenCpStatusSuccess;
    if (m_faults.failStatusCount > 0 &&
        (m_faults.failStatusAddress == kAnyAddress || m_faults.failStatusAddress == address)) {
        --m_faults.failStatusCount;
        status = m_faults.failStatus;
    }
    if (h.commandId == kGenCpReadMemCmd && length >= 24) {
        const uint16_t count = GetU16(data + 22);
        m_commands.push_back({h.commandId, h.requestId, address, count});
        // A dropped command is recorded but not answered, and does not consume answer-delay
        // counters.
        if (m_faults.dropAcks > 0) {
            --m_faults.dropAcks;
            return;
        }
        const unsigned delay = AnswerDelay(requestId);
        std::vector<uint8_t> ack(kGenCpHeaderLength + count);
        std::vector<uint8_t> bytes(count);
        // Acknowledges up to the default transfer length always fit; longer
        // ones must fit the length the camera announces.
        if (status == kGenCpStatusSuccess && kGenCpHeaderLength + count > kDefaultMaxTransferLength &&
            kGenCpHeaderLength + count > m_config.maxAckTransfer)
            status = kGenCpStatusInvalidParameter;
        if (status == kGenCpStatusSuccess)
            status = Read(address, count, bytes.data());
        // A failed read returns no data, only the status.
        const uint16_t n = status == kGenCpStatusSuccess ? count : 0;
        ack.resize(BuildReadMemAck(ack.data(), status, requestId, bytes.data(), n));
        if (m_faults.wrongCommandId > 0) {
            --m_faults.wrongCommandId;
            // Replaces the command id at offset 6 with the write acknowledge's id; the write path
            // below does the reverse.
            PutU16(ack.data() + 6, kGenCpWriteMemAck);
        }
        Queue(std::move(ack), delay);
    } else if (h.commandId == kGenCpWriteMemCmd && h.length >= 8 &&
               static_cast<int>(kGenCpHeaderLength + h.length) <= length) {
        const uint32_t n = h.length - 8u;
        m_commands.push_back({h.commandId, h.requestId, address, n});
        if (m_faults.dropAcks > 0) {
            --m_faults.dropAcks;
            return;
        }
        const unsigned delay = AnswerDelay(requestId);
        if (status == kGenCpStatusSuccess)
            status = Write(address, data + kGenCpWriteMemCmdHeader, n);
        uint16_t written = status == kGenCpStatusSuccess ? static_cast<uint16_t>(n) : 0;
        // Reports one byte fewer than was written; the memory holds all n bytes.
        if (m_faults.shortWrites > 0 && written) {
            --m_faults.shortWrites;
            --written;
        }
        std::vector<uint8_t> ack(kGenCpHeaderLength + kGenCpWriteMemAckScdLength);
        BuildWriteMemAck(ack.data(), status, requestId, written);
        if (m_faults.wrongCommandId > 0) {
            --m_faults.wrongCommandId;
            PutU16(ack.data() + 6, kGenCpReadMemAck);
        }
        Queue(std::move(ack), delay);
    } else {
        m_commands.push_back({h.commandId, h.requestId, address, 0});
        std::vector<uint8_t> ack(kGenCpHeaderLength);
        PutHeader(ack.data(), {kGenCpPrefix, kGenCpStatusNotImplemented,
                               static_cast<uint16_t>(h.commandId + 1), 0, requestId});
        Queue(std::move(ack));
    }
}

// Unplugging fails every request first. Only configuration index 0 exists, and the reply is cut to
// the caller's length. Vendor requests go to the upgrade exchange, and everything else answers as
// a stalled pipe. The index argument is ignored.
int Camera::Control(uint8_t type, uint8_t request, uint16_t value, uint16_t, uint8_t* data,
                    uint16_t length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (type == kReqTypeStandardIn && request == kReqGetDescriptor &&
        (value >> 8) == kDescTypeConfiguration) {
        if (m_faults.configDescriptorError)
            return m_faults.configDescriptorError;
        if ((value & 0xFF) != 0)
            return LIBUSB_ERROR_PIPE;  // one configuration, index 0
        const std::vector<uint8_t> c = ConfigDescriptorBytes();
        const size_t n = std::min<size_t>(c.size(), length);
        std::memcpy(data, c.data(), n);
        return static_cast<int>(n);
    }
    if (type == kReqTypeVendorOut && request == kUpgReqSendPacket)
        return UpgradeWrite(data, length);
    if (type == kReqTypeVendorIn && (request == kUpgReqReadAck || request == kUpgReqReadProgress))
        return UpgradeRead(request, data, length);
    return LIBUSB_ERROR_PIPE;
}

// ---- firmware upgrade ---------------------------------------------------------

namespace {
// Four bytes that start every upgrade packet and every reply; the reply buffer is kUpgradeHeader
// bytes.
constexpr uint8_t kUpgradeMagic[4] = {'Z', 'P', 'Q', 'T'};
constexpr unsigned kUpgradeHeader = 32;
constexpr uint32_t kUpgradeHead = 1, kUpgradeTail = 3;
constexpr uint32_t kUpgradeAccepted = 0, kUpgradeBusy = 3, kUpgradeRefused = 1;
}  // namespace

// Each packet is recorded, even when refused. A head packet with sequence 0 restarts the image,
// even when its length is wrong. The packet's length field must match the bytes received. In-order
// packets append their data. A repeat of the previous sequence is accepted without appending; any
// other sequence is refused. With the next expected sequence at 3, a resent 2 is accepted and 5 is
// refused. The transfer itself always succeeds.
int Camera::UpgradeWrite(const uint8_t* data, uint16_t length) {
    if (length < kUpgradeHeader || std::memcmp(data, kUpgradeMagic, 4) != 0)
        return LIBUSB_ERROR_PIPE;
    const uint32_t command = GetU32(data + 4);
    const uint32_t sizeSeq = GetU32(data + 8);
    UpgradePacket p{command, static_cast<uint16_t>(sizeSeq), GetU32(data + 12), GetU32(data + 20), length};
    m_upgradePackets.push_back(p);
    if ((command & 0xFFFFFF) == kUpgradeHead && p.seq == 0) {
        m_upgradeImage.clear();
        m_upgradeNextSeq = 0;
        m_upgradeTail = false;
        m_upgradeProgress = 0;
    }
    m_upgradeAckSeq = p.seq;
    if ((sizeSeq >> 16) != length) {
        m_upgradeAckStatus = kUpgradeRefused;
    } else if (m_faults.upgradeBusy > 0) {
        --m_faults.upgradeBusy;
        m_upgradeAckStatus = kUpgradeBusy;
    } else if (p.seq == m_upgradeNextSeq) {
        m_upgradeImage.insert(m_upgradeImage.end(), data + kUpgradeHeader, data + length);
        ++m_upgradeNextSeq;
        m_upgradeTail = (command & 0xFFFFFF) == kUpgradeTail;
        m_upgradeAckStatus = kUpgradeAccepted;
    } else {
        // A packet sent again after a lost acknowledge was already taken.
        m_upgradeAckStatus = static_cast<uint16_t>(p.seq + 1) == m_upgradeNextSeq ? kUpgradeAccepted
                                                                                    : kUpgradeRefused;
    }
    if (m_faults.upgradeWrongSeq > 0) {
        --m_faults.upgradeWrongSeq;
        m_upgradeAckSeq = static_cast<uint16_t>(m_upgradeAckSeq + 5);
    }
    return length;
}

// An acknowledge reply carries the status at 4 and the sequence at 8. A progress reply carries the
// progress at 16, taking scripted values from the faults first. Otherwise, once a tail packet has
// been accepted, each read adds 25 up to 100: 25, 50, 75, 100, 100. Before the tail it stays where
// it is.
int Camera::UpgradeRead(uint8_t request, uint8_t* data, uint16_t length) {
    uint8_t b[kUpgradeHeader] = {};
    std::memcpy(b, kUpgradeMagic, 4);
    if (request == kUpgReqReadAck) {
        if (m_faults.upgradeShortAck > 0) {
            --m_faults.upgradeShortAck;
            return 0;
        }
        PutU32(b + 4, m_upgradeAckStatus);
        PutU16(b + 8, m_upgradeAckSeq);
    } else {
        if (!m_faults.upgradeProgress.empty()) {
            m_upgradeProgress = m_faults.upgradeProgress.front();
            m_faults.upgradeProgress.erase(m_faults.upgradeProgress.begin());
        } else if (m_upgradeTail) {
            m_upgradeProgress = std::min<uint32_t>(100, m_upgradeProgress + 25);
        }
        PutU32(b + 16, m_upgradeProgress);
    }
    // Replies longer than the caller's buffer are cut to its length.
    const uint16_t n = std::min<uint16_t>(length, kUpgradeHeader);
    std::memcpy(data, b, n);
    return n;
}

std::vector<UpgradePacket> Camera::UpgradePackets() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_upgradePackets;
}

std::vector<uint8_t> Camera::UpgradeImage() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_upgradeImage;
}

// The checks run in order: unplugged, claim and endpoint, stall, size, short send. stallOut halts
// the out pipe until ClearHalt. Commands up to the default transfer length are always taken, and
// longer ones only within the announced maxCmdTransfer.
int Camera::BulkOut(uint8_t endpoint, const uint8_t* data, int length, int* transferred) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *transferred = 0;
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!m_claimed || endpoint != kCtrlOutEp)
        return LIBUSB_ERROR_IO;
    if (!m_ctrlOutHalted && m_faults.stallOut > 0) {
        --m_faults.stallOut;
        m_ctrlOutHalted = true;
    }
    if (m_ctrlOutHalted)
        return LIBUSB_ERROR_PIPE;
    if (length > static_cast<int>(kDefaultMaxTransferLength) &&
        static_cast<uint32_t>(length) > m_config.maxCmdTransfer)
        return LIBUSB_ERROR_IO;  // larger than the device takes in one command
    if (m_faults.shortSends > 0) {
        --m_faults.shortSends;
        *transferred = length - 1;
        return 0;  // the rest never arrives: no acknowledge
    }
    HandleCommand(data, length);
    *transferred = length;
    if (m_notify)
        m_notify();  // a write may have started the stream
    return 0;
}

// Acknowledges are read in the order they were queued. An empty queue times out at once. If the
// first acknowledge is not yet due, the read sleeps unlocked until it is due or the timeout ends;
// a timeout of 0 waits until it is due. With an acknowledge due in 300 ms and a 200 ms timeout,
// the read sleeps 200 ms, returns TIMEOUT and leaves the acknowledge queued.
int Camera::BulkIn(uint8_t endpoint, uint8_t* data, int length, int* transferred, unsigned timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    *transferred = 0;
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!m_claimed || endpoint != kCtrlInEp)
        return LIBUSB_ERROR_IO;
    if (!m_ctrlInHalted && m_faults.stallIn > 0) {
        --m_faults.stallIn;
        m_ctrlInHalted = true;
    }
    if (m_ctrlInHalted)
        return LIBUSB_ERROR_PIPE;
    if (m_acks.empty())
        return LIBUSB_ERROR_TIMEOUT;  // simulated time: no waiting
    // An answer the camera is still working on is waited for as long as the read may wait.
    const auto now = std::chrono::steady_clock::now();
    if (m_acks.front().due > now) {
        const auto limit = now + std::chrono::milliseconds(timeoutMs);
        const bool inTime = timeoutMs == 0 || m_acks.front().due <= limit;
        const auto until = inTime ? m_acks.front().due : limit;
        lock.unlock();
        std::this_thread::sleep_until(until);
        lock.lock();
        if (m_gone)
            return LIBUSB_ERROR_NO_DEVICE;
        // While unlocked, Replug, Reset or ClearHalt may have emptied the queue, so it is checked
        // again.
        if (m_acks.empty() || m_acks.front().due > std::chrono::steady_clock::now())
            return LIBUSB_ERROR_TIMEOUT;
    }
    // The acknowledge is removed before the size check, so a read with too small a buffer loses
    // it.
    std::vector<uint8_t> ack = std::move(m_acks.front().bytes);
    m_acks.pop_front();
    if (static_cast<int>(ack.size()) > length)
        return LIBUSB_ERROR_OVERFLOW;
    std::memcpy(data, ack.data(), ack.size());
    *transferred = static_cast<int>(ack.size());
    return 0;
}

// Index 4 onward follow the devInfo order, starting with the guid. Text is cut to length − 1 bytes
// and terminated: a 6-character serial read with length 4 gives 3 characters and returns 3.
// Unknown indexes, and lengths of 0 or less, answer as a stalled pipe.
int Camera::StringAscii(uint8_t index, char* text, int length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (m_faults.stringError)
        return m_faults.stringError;
    const std::string* s = nullptr;
    const std::string* devInfo[kDevInfoStringCount] = {
        &m_config.guid,    &m_config.vendor,           &m_config.model,  &m_config.family,
        &m_config.version, &m_config.manufacturerInfo, &m_config.serial, &m_config.userName};
    if (index == kStrManufacturer)
        s = &m_config.vendor;
    else if (index == kStrProduct)
        s = &m_config.model;
    else if (index == kStrSerial)
        s = &m_config.serial;
    else if (index >= kStrDevInfoFirst && index < kStrDevInfoFirst + kDevInfoStringCount)
        s = devInfo[index - kStrDevInfoFirst];
    if (!s || length <= 0)
        return LIBUSB_ERROR_PIPE;
    const int n = std::min<int>(static_cast<int>(s->size()), length - 1);
    std::memcpy(text, s->data(), static_cast<size_t>(n));
    text[n] = '\0';
    return n;
}

// One claim at a time for the camera, across all handles; a second claim gets BUSY until Release.
int Camera::Claim() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    if (m_faults.claimError)
        return m_faults.claimError;
    if (m_claimed)
        return LIBUSB_ERROR_BUSY;
    m_claimed = true;
    return 0;
}

void Camera::Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_claimed = false;
}

// Drops queued acknowledges and both control halts, stops acquisition and writes 0 to SIRM
// control, so streaming needs a new enable and a new start.
void Camera::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_resets;
    m_acks.clear();
    m_ctrlInHalted = m_ctrlOutHalted = false;
    m_acquiring = false;
    uint64_t at = 0;
    if (Region* s = Find(kSirmBase + kSirmControl, 4, &at))
        PutU32(s->bytes.data() + at, 0);
}

// ---- the seam ------------------------------------------------------------

namespace {

// The transfer starts as completed, so its first Submit is not refused as busy. Only the stream
// endpoint takes submissions. The destructor takes the transfer out of the camera's queue, so the
// camera never completes into it once it is destroyed.
class SimTransfer final : public IUsbTransfer {
public:
    SimTransfer(std::shared_ptr<Camera> camera, uint8_t endpoint)
        : m_camera(std::move(camera)), m_endpoint(endpoint) {
        m_t.status.store(LIBUSB_TRANSFER_COMPLETED);
    }
    ~SimTransfer() override { m_camera->CancelStream(&m_t); }
    int Submit(uint8_t* buffer, int length) override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        if (m_endpoint != kStreamEp)
            return LIBUSB_ERROR_NOT_SUPPORTED;
        if (m_t.status.load() == kTransferPending)
            return LIBUSB_ERROR_BUSY;
        m_t.buffer = buffer;
        m_t.length = length;
        m_camera->SubmitStream(&m_t);
        return 0;
    }
    int Cancel() override { return m_camera->CancelStream(&m_t) ? 0 : LIBUSB_ERROR_NOT_FOUND; }
    int Status() const override { return m_t.status.load(); }
    int ActualLength() const override { return m_t.actual; }

private:
    std::shared_ptr<Camera> m_camera;
    uint8_t m_endpoint;
    StreamTransfer m_t;
};

// The handle remembers its own claim, so releasing and destroying it release only what it claimed.
// There is never a kernel driver to detach. Only configuration 1 and interface 0 exist. Bulk
// transfers go to BulkIn or BulkOut by the endpoint's direction bit, and control transfers ignore
// the timeout.
class SimHandle final : public IUsbDeviceHandle {
public:
    explicit SimHandle(std::shared_ptr<Camera> camera) : m_camera(std::move(camera)) {}
    ~SimHandle() override {
        if (m_claimed)
            m_camera->Release();
    }
    int KernelDriverActive(int) override { return 0; }
    int DetachKernelDriver(int) override { return LIBUSB_ERROR_NOT_FOUND; }
    int GetConfiguration(int* value) override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        *value = m_configuration;
        return 0;
    }
    int SetConfiguration(int value) override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        if (value != 1)
            return LIBUSB_ERROR_NOT_FOUND;
        m_configuration = value;
        return 0;
    }
    int ClaimInterface(int iface) override {
        if (iface != 0)
            return LIBUSB_ERROR_NOT_FOUND;
        int rc = m_camera->Claim();
        m_claimed = rc == 0;
        return rc;
    }
    int ReleaseInterface(int) override {
        if (!m_claimed)
            return LIBUSB_ERROR_NOT_FOUND;
        m_camera->Release();
        m_claimed = false;
        return 0;
    }
    int ResetDevice() override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        m_camera->Reset();
        return 0;
    }
    int ControlTransfer(uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                        uint8_t* data, uint16_t length, unsigned) override {
        return m_camera->Control(type, request, value, index, data, length);
    }
    int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                     unsigned timeoutMs) override {
        return (endpoint & kEndpointDirIn) ? m_camera->BulkIn(endpoint, data, length, transferred, timeoutMs)
                                           : m_camera->BulkOut(endpoint, data, length, transferred);
    }
    int StringDescriptorAscii(uint8_t index, char* text, int length) override {
        return m_camera->StringAscii(index, text, length);
    }
    int ClearHalt(uint8_t endpoint) override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        m_camera->ClearHalt(endpoint);
        return 0;
    }
    std::unique_ptr<IUsbTransfer> AllocBulkTransfer(uint8_t endpoint) override {
        return std::make_unique<SimTransfer>(m_camera, endpoint);
    }

private:
    std::shared_ptr<Camera> m_camera;
    bool m_claimed = false;
    int m_configuration = 1;
};

// The device descriptor is filled from the config rather than parsed from DeviceDescriptorBytes.
// The cached configuration descriptor obeys the same fault and index rule as the control request.
class SimDevice final : public IUsbDevice {
public:
    explicit SimDevice(std::shared_ptr<Camera> camera) : m_camera(std::move(camera)) {}
    int GetDeviceDescriptor(UsbDeviceDescriptor* d) override {
        const CameraConfig& c = m_camera->config();
        d->idVendor = c.vendorId;
        d->idProduct = c.productId;
        d->bDeviceClass = c.deviceClass;
        d->bDeviceSubClass = c.deviceSubClass;
        d->bDeviceProtocol = c.deviceProtocol;
        d->bNumConfigurations = 1;
        return 0;
    }
    int CachedConfigDescriptor(uint8_t index, std::vector<uint8_t>* bytes) override {
        if (m_camera->faults().configDescriptorError)
            return m_camera->faults().configDescriptorError;
        if (index != 0)
            return LIBUSB_ERROR_NOT_FOUND;
        *bytes = m_camera->ConfigDescriptorBytes();
        return 0;
    }
    uint8_t BusNumber() const override { return m_camera->config().bus; }
    uint8_t DeviceAddress() const override { return m_camera->config().address; }
    int Speed() const override { return LIBUSB_SPEED_SUPER; }
    int Open(std::unique_ptr<IUsbDeviceHandle>* handle) override {
        if (m_camera->unplugged())
            return LIBUSB_ERROR_NO_DEVICE;
        if (m_camera->faults().openError)
            return m_camera->faults().openError;
        *handle = std::make_unique<SimHandle>(m_camera);
        return 0;
    }

private:
    std::shared_ptr<Camera> m_camera;
};

}  // namespace

Bus::Bus() = default;
// The callbacks capture this bus, and the cameras are shared and may outlive it, so the callbacks
// are cleared first.
Bus::~Bus() {
    for (const auto& c : m_cameras)
        c->SetNotify(nullptr);
}

std::shared_ptr<Camera> Bus::Add(CameraConfig config) {
    auto camera = std::make_shared<Camera>(std::move(config));
    // The callback is set before the camera is listed, so it is in place before any pump can reach
    // the camera.
    camera->SetNotify([this] { Notify(); });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cameras.push_back(camera);
    return camera;
}

// A non-camera device is listed with hub class. bootLoader gives it a descriptor with only a
// vendor interface, so it never looks like a USB3 Vision camera.
void Bus::AddForeignDevice(uint16_t vendorId, uint16_t productId, uint8_t bus, uint8_t address) {
    CameraConfig c;
    c.vendorId = vendorId;
    c.productId = productId;
    c.deviceClass = 0x09;  // a hub
    c.deviceSubClass = 0;
    c.deviceProtocol = 3;
    c.bus = bus;
    c.address = address;
    c.bootLoader = true;
    Add(c);
}

int Bus::contextRefs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refs;
}

// Init and Exit only count references, which contextRefs reports; nothing else depends on the
// count.
int Bus::Init() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_refs;
    return 0;
}

void Bus::Exit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_refs;
}

// Each call makes fresh device wrappers around the shared cameras and leaves out unplugged ones.
int Bus::GetDeviceList(std::vector<std::shared_ptr<IUsbDevice>>* devices) {
    std::lock_guard<std::mutex> lock(m_mutex);
    devices->clear();
    for (const auto& camera : m_cameras)
        if (!camera->unplugged())
            devices->push_back(std::make_shared<SimDevice>(camera));
    return 0;
}

// The sequence rises under the event mutex before notify_all, so a waiter that read the old number
// sees the change even if the notify comes before it starts waiting.
void Bus::Notify() {
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        ++m_eventSeq;
    }
    m_event.notify_all();
}

uint64_t Bus::EventSeq() {
    std::lock_guard<std::mutex> lock(m_eventMutex);
    return m_eventSeq;
}

// Completes what the cameras can deliver. A completion is an event for every
// thread waiting on the bus, as libusb wakes its event waiters.
int Bus::Pump() {
    // The list is copied so each camera pumps without the bus lock held; each camera locks its own
    // mutex.
    std::vector<std::shared_ptr<Camera>> cameras;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cameras = m_cameras;
    }
    int done = 0;
    for (const auto& c : cameras)
        done += c->PumpStream();
    if (done > 0)
        Notify();
    return done;
}

// With nothing to deliver, waits for a submission, a cancel, a completion or a
// change of the cameras' state, as libusb would.
int Bus::HandleEvents(unsigned timeoutMs) {
    // The number is read before pumping, so an event during the pump ends the wait at once. The
    // result is always 0: a timeout is not an error.
    const uint64_t seq = EventSeq();
    if (Pump() > 0)
        return 0;
    std::unique_lock<std::mutex> lock(m_eventMutex);
    if (m_event.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return m_eventSeq != seq; })) {
        lock.unlock();
        Pump();
    }
    return 0;
}

// The event number is read before the transfer's status, so a completion
// another thread makes after that look ends the wait at once.
int Bus::HandleEventsUntilDone(IUsbTransfer* transfer, unsigned timeoutMs) {
    // The call returns 0 at the deadline even if the transfer is still pending; the caller has to
    // check Status.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const uint64_t seq = EventSeq();
        if (transfer->Status() != kTransferPending)
            return 0;
        if (Pump() > 0)
            continue;
        std::unique_lock<std::mutex> lock(m_eventMutex);
        if (!m_event.wait_until(lock, deadline, [&] { return m_eventSeq != seq; }))
            return 0;
    }
}

const char* Bus::ErrorName(int code) const { return libusb_error_name(code); }

// The bus serves as the USB backend for the scope's lifetime and is removed on exit.
ScopedBus::ScopedBus() { u3v::SetUsbBackend(&m_bus); }
ScopedBus::~ScopedBus() { u3v::SetUsbBackend(nullptr); }

}  // namespace u3vsim
