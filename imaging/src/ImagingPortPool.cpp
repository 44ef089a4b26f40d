#include "ImagingPortPool.h"

#include <new>

namespace lmimaging {

// Built at load time, torn down at exit last slot first; proxies still held
// at exit are left alone.
PortSlot g_PortPool[kPortCount];

namespace {

CLmImagingProxy* peek(const PortSlot& slot) {
  // The unlocked pre-check of a create; the decision is re-made under the lock.
  return __atomic_load_n(&slot.proxy, __ATOMIC_RELAXED);
}

}  // namespace

int HandleMap2Port(const void* handle) {
  if (!handle) return -1;
  const uintptr_t start = reinterpret_cast<uintptr_t>(&g_PortPool[0]);
  const uintptr_t last = reinterpret_cast<uintptr_t>(&g_PortPool[kPortCount - 1]);
  const uintptr_t address = reinterpret_cast<uintptr_t>(handle);
  if (address < start || address > last) return -1;
  const uintptr_t index = (address - start) / sizeof(PortSlot);
  if (index >= static_cast<uintptr_t>(kPortCount) || address != reinterpret_cast<uintptr_t>(&g_PortPool[index]))
    return -1;
  return static_cast<int>(index);
}

void* CreatePort() {
  for (PortSlot& slot : g_PortPool) {
    if (peek(slot)) continue;
    CLMLock hold(&slot.lock);
    if (slot.proxy) continue;
    auto* proxy = new (std::nothrow) CLmImagingProxy();
    if (!proxy) return nullptr;
    proxy->InitResource();
    __atomic_store_n(&slot.proxy, proxy, __ATOMIC_RELAXED);
    return &slot;
  }
  return nullptr;
}

uint32_t DestroyPort(void* handle) {
  if (!handle) return LM_MP_E_PARAM;
  const int index = HandleMap2Port(handle);
  if (index < 0) return LM_MP_E_HANDLE;
  PortSlot& slot = g_PortPool[index];
  CLMLock hold(&slot.lock);
  CLmImagingProxy* proxy = slot.proxy;
  if (!proxy) return LM_MP_E_HANDLE;
  proxy->ReleaseResource();
  __atomic_store_n(&slot.proxy, nullptr, __ATOMIC_RELAXED);
  delete proxy;
  return LM_MP_OK;
}

}  // namespace lmimaging
