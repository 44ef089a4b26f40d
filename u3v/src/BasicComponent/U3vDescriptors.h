// Parsing of a USB3 Vision device's configuration descriptor: pure functions
// over the descriptor bytes, bounded by the bytes actually received.
#pragma once
#include <cstddef>
#include <cstdint>

namespace u3v {

// The four endpoints found while parsing, each with its found flag.
struct _DEVICE_INFO_ {
    uint8_t nCtrlIn, bCtrlInFound;
    uint8_t nCtrlOut, bCtrlOutFound;
    uint8_t nStreamIn, bStreamInFound;
    uint8_t nEventIn, bEventInFound;
};
static_assert(sizeof(_DEVICE_INFO_) == 8, "_DEVICE_INFO_ is 8 bytes");

struct DescriptorScan {
    _DEVICE_INFO_ stEndpoints;
    uint32_t nDevInfoPos;   // position of the device-info descriptor
    uint8_t bDevInfoFound;
};

// Walks the interfaces of configuration descriptor `b` (`length` bytes) and
// records endpoints (of USB3 Vision interfaces, class 0xEF subclass 0x05, only)
// and the device-info descriptor. True for a usable USB3
// Vision control channel: device info, control IN and control OUT found.
bool ParseConfigure(const uint8_t* b, size_t length, DescriptorScan* scan);

// Parses the endpoints of the interface descriptor at `pos` whose protocol
// byte is `protocol`; `*next` receives the position after its last endpoint.
bool ParseInterface(uint8_t protocol, const uint8_t* b, size_t length, size_t pos,
                    DescriptorScan* scan, size_t* next);

// True when the configuration holds a USB3 Vision control interface
// (class 0xEF, subclass 0x05, protocol 0).
bool HasU3vControlInterface(const uint8_t* b, size_t length);

// The string-descriptor index of text field i (0..7) of the device-info
// descriptor at `pos`; 0 (no string) when the descriptor does not hold it.
uint8_t DevInfoStringIndex(const uint8_t* b, size_t length, size_t pos, unsigned i);

}  // namespace u3v
