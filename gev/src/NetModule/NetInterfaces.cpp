// Interface MTU and ICMP helpers beside the socket class.
#include "NetInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>

#include "UniqueFd.h"

namespace {
// Fallback MTU used when no matching interface is found or its MTU cannot be read.
constexpr uint32_t kDefaultMtu = 1400;
}  // namespace

// Walks the getifaddrs list for an IPv4 address equal to ip (host order) and asks that interface's
// MTU through SIOCGIFMTU on a throwaway socket. It returns 1400 if the list or the socket cannot
// be had, no name matches, or the ioctl fails. The second argument is ignored.
uint32_t GetLocalMtu(uint32_t ip, uint32_t) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return kDefaultMtu;
    uint32_t mtu = kDefaultMtu;
    UniqueFd q(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    for (ifaddrs* it = list; it && q.get() >= 0; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_name) continue;
        // Only interface names beginning "et" or "en" are considered.
        if (std::strncmp(it->ifa_name, "et", 2) != 0 && std::strncmp(it->ifa_name, "en", 2) != 0) continue;
        if (ntohl(reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr) != ip) continue;
        ifreq r;
        std::memset(&r, 0, sizeof(r));
        std::strncpy(r.ifr_name, it->ifa_name, IFNAMSIZ - 1);
        if (::ioctl(q.get(), SIOCGIFMTU, &r) < 0) continue;
        mtu = static_cast<uint32_t>(r.ifr_mtu);
        break;
    }
    ::freeifaddrs(list);
    return mtu;
}

uint32_t GetLanMtu(const char*) { return kDefaultMtu; }

uint32_t CheckSum(const uint16_t* data, int32_t length) {
    uint32_t sum = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
    // Each 16-bit word is copied out with memcpy, so data need not be aligned, and words are
    // summed in memory order.
    for (; length > 1; length -= 2, p += 2) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        sum += w;
    }
    if (length == 1) sum += *p;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void FillIcmpData(char*, uint32_t) {}
