// A second program of the library for the tests: connects to a camera with
// the given access mode and prints the result.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>

#include "LmGevLink.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s HOST-IP CAMERA-IP ACCESS-MODE\n", argv[0]);
        return 2;
    }
    in_addr host{}, cam{};
    if (inet_pton(AF_INET, argv[1], &host) != 1 || inet_pton(AF_INET, argv[2], &cam) != 1) return 2;
    void* h = nullptr;
    if (LM_GEV_CreateHandleWithoutLog(&h) != 0) return 1;
    _LM_IP_INFO_ info{ntohl(cam.s_addr), 0, 0, 3956, ntohl(host.s_addr)};
    const uint32_t r = LM_GEV_ConnectDevice(h, &info, static_cast<uint32_t>(std::atoi(argv[3])), 0);
    std::printf("result %x\n", r);
    LM_GEV_DestroyHandle(h);
    return 0;
}
