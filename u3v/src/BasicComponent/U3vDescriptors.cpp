#include "U3vDescriptors.h"

#include "U3vProtocol.h"

namespace u3v {
namespace {

// A descriptor at p must have a sane length byte and lie within the bytes.
bool DescriptorFits(const uint8_t* b, size_t length, size_t p) {
    return p + 2 <= length && b[p] >= 2 && p + b[p] <= length;
}

// Protocol byte handed to ParseInterface for an interface that is not USB3 Vision: its
// endpoints are walked over and recorded as nothing.
constexpr uint8_t kNotU3vInterface = 0xFF;

bool IsU3vInterface(const uint8_t* b, size_t p) {
    return b[p + 5] == kU3vInterfaceClass && b[p + 6] == kU3vInterfaceSubClass;
}

void NoteDevInfo(const uint8_t* b, size_t p, DescriptorScan* scan) {
    // Only a descriptor long enough to hold all eight string indexes counts.
    if (b[p] >= kDevInfoMinLength) {
        scan->bDevInfoFound = 1;
        scan->nDevInfoPos = static_cast<uint32_t>(p);
    }
}

void NoteEndpoint(uint8_t protocol, uint8_t address, DescriptorScan* scan) {
    _DEVICE_INFO_& ep = scan->stEndpoints;
    const bool in = address > kEndpointOutLimit;
    switch (protocol) {
    case kU3vProtocolControl:
        if (in) {
            ep.nCtrlIn = address;
            ep.bCtrlInFound = 1;
        } else {
            ep.nCtrlOut = address;
            ep.bCtrlOutFound = 1;
        }
        break;
    case kU3vProtocolEvent:
        if (in) {
            ep.nEventIn = address;
            ep.bEventInFound = 1;
        }
        break;
    case kU3vProtocolStream:
        if (in) {
            ep.nStreamIn = address;
            ep.bStreamInFound = 1;
        }
        break;
    default:
        break;
    }
}

}  // namespace

bool ParseInterface(uint8_t protocol, const uint8_t* b, size_t length, size_t pos,
                    DescriptorScan* scan, size_t* next) {
    if (!b || !scan || !next || pos + kInterfaceDescLength > length)
        return false;
    unsigned endpoints = b[pos + 4];
    size_t q = pos + b[pos];
    if (b[pos] < kInterfaceDescLength)
        return false;
    unsigned seen = 0;
    while (seen < endpoints) {
        if (!DescriptorFits(b, length, q))
            return false;
        const uint8_t type = b[q + 1];
        if (type == kDescTypeInterface)
            return false;  // the next interface began before all endpoints were seen
        if (type == kDescTypeClassSpecific) {
            NoteDevInfo(b, q, scan);
        } else if (type == kDescTypeEndpoint) {
            if (b[q] < kEndpointDescLength)
                return false;
            NoteEndpoint(protocol, b[q + 2], scan);
            ++seen;
        }
        q += b[q];
    }
    *next = q;
    return true;
}

bool ParseConfigure(const uint8_t* b, size_t length, DescriptorScan* scan) {
    if (!b || !scan || length < kConfigHeaderLength || b[1] != kDescTypeConfiguration)
        return false;
    const unsigned interfaces = b[4];
    size_t p = b[0] >= kConfigHeaderLength ? b[0] : kConfigHeaderLength;
    for (unsigned i = 0; i < interfaces; ++i) {
        for (;;) {
            if (!DescriptorFits(b, length, p))
                return false;
            if (b[p + 1] == kDescTypeInterface)
                break;
            if (b[p + 1] == kDescTypeClassSpecific)
                NoteDevInfo(b, p, scan);
            p += b[p];
        }
        // Its class and protocol bytes are read only once the descriptor is known to hold them.
        // Only USB3 Vision interfaces give endpoints: another interface (a vendor's own) may
        // carry protocol byte 0 too.
        if (b[p] < kInterfaceDescLength)
            return false;
        const uint8_t protocol = IsU3vInterface(b, p) ? b[p + 7] : kNotU3vInterface;
        size_t next = 0;
        if (!ParseInterface(protocol, b, length, p, scan, &next))
            return false;
        p = next;
    }
    return scan->bDevInfoFound && scan->stEndpoints.bCtrlInFound &&
           scan->stEndpoints.bCtrlOutFound;
}

bool HasU3vControlInterface(const uint8_t* b, size_t length) {
    if (!b || length < kConfigHeaderLength)
        return false;
    for (size_t p = 0; DescriptorFits(b, length, p); p += b[p]) {
        if (b[p + 1] == kDescTypeInterface && b[p] >= kInterfaceDescLength && IsU3vInterface(b, p) &&
            b[p + 7] == kU3vProtocolControl)
            return true;
    }
    return false;
}

uint8_t DevInfoStringIndex(const uint8_t* b, size_t length, size_t pos, unsigned i) {
    const size_t at = pos + kDevInfoStringIndexOffset + i;
    if (!b || i >= kDevInfoStringCount || !DescriptorFits(b, length, pos) || at >= pos + b[pos])
        return 0;
    return b[at];
}

}  // namespace u3v
