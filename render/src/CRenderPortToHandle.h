// The table of render ports: a handle is the address of its port's manager.
#pragma once
#include <cstdint>

class CKVManager;

constexpr int kKVPortCount = 500;

class CRenderPortToHandle {
 public:
  enum : uint8_t { kNeverUsed = 1, kInUse = 2, kFreed = 4 };

  CRenderPortToHandle();
  // Managers still in use at unload are left alone.
  virtual ~CRenderPortToHandle() = default;
  CRenderPortToHandle(const CRenderPortToHandle&) = delete;
  CRenderPortToHandle& operator=(const CRenderPortToHandle&) = delete;

  // First free port with a new manager, or -1.
  int GetPort();
  // Deletes the port's manager; the entry becomes free again.
  void FreePort(int nPort);
  // -1 for null or a pointer no entry holds.
  int HandleToPort(const void* hHandle);
  // Null for an index out of range or a free entry.
  CKVManager* PortToHandle(int nPort);
  uint8_t State(int nPort);

 private:
  struct Entry {
    CKVManager* pManager;
    uint8_t nState;
  };
  Entry m_entries[kKVPortCount];
};
