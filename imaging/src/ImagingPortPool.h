// The fixed pool of 500 image-processing handles. A handle is the address of
// its slot; each slot has its own recursive lock, held for a whole call.
#ifndef LM_IMAGING_PORT_POOL_H
#define LM_IMAGING_PORT_POOL_H

#include <cstdint>

#include "CLMLock.h"
#include "CLMMutex.h"
#include "CLmImagingProxy.h"

namespace lmimaging {

constexpr int kPortCount = 500;

struct PortSlot {
  CLMMutex lock;
  CLmImagingProxy* proxy = nullptr;
};

extern PortSlot g_PortPool[kPortCount];

// Slot index of a handle, or -1 for null, outside the pool or inside a slot.
int HandleMap2Port(const void* handle);

// The one guard of every handle call: look up, lock, refuse a free slot,
// forward to the proxy, unlock.
template <typename Op>
uint32_t WithProxy(void* handle, Op&& op) {
  const int index = HandleMap2Port(handle);
  if (index < 0) return LM_MP_E_HANDLE;
  PortSlot& slot = g_PortPool[index];
  CLMLock hold(&slot.lock);
  if (!slot.proxy) return LM_MP_E_HANDLE;
  return op(*slot.proxy);
}

void* CreatePort();
uint32_t DestroyPort(void* handle);

}  // namespace lmimaging

#endif
