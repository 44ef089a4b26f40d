// Interface MTU and ICMP helpers of the socket layer.
#ifndef LM_GEV_NETINTERFACES_H
#define LM_GEV_NETINTERFACES_H

#include <cstdint>

// MTU of the local Ethernet interface holding ip ("et*" or "en*"), else 1400.
uint32_t GetLocalMtu(uint32_t ip, uint32_t ignored);
uint32_t GetLanMtu(const char* name);
// Internet checksum (RFC 1071) of length bytes.
uint32_t CheckSum(const uint16_t* data, int32_t length);
void FillIcmpData(char* buffer, uint32_t length);

#endif
