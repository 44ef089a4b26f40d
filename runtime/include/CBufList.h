// Ring of preallocated data nodes with one producer position (W) and one consumer position (R).
// S slots: empty when W == R, at most S - 1 nodes filled; the node read last stays out of the
// producer's reach until the next CommitRead, so a consumer may keep using it after committing.
// Safe for exactly one producer thread and one consumer thread; no operation takes a lock.
#ifndef CBUFLIST_H
#define CBUFLIST_H

#include <atomic>
#include <cstdint>

#include "LmResultCodes.h"
#include "LmRuntimeVariant.h"

#if !LM_RT_RING_GEV_RULES
#include "CLMMutex.h"
#endif

struct DATA_NODE {
    unsigned char* pMainBuf;   // 64-byte aligned
    unsigned char* pSideBuf;   // null when the ring has no side buffers
    uint32_t nMainSize;        // bytes allocated
    uint32_t nMainLen;         // bytes filled by the producer; cleared when the node is released
    uint32_t nSideSize;
    uint32_t nSideLen;
};

class CBufList {
public:
    static constexpr int32_t kDefaultSlots = 10;
    static constexpr uint32_t kMaxNodeCount = 119;

    CBufList();
    ~CBufList();
    CBufList(const CBufList&) = delete;
    CBufList& operator=(const CBufList&) = delete;

    uint32_t InitBufList(uint32_t nodeCount, uint32_t mainSize, uint32_t sideSize);
    void ReleaseBufList();

    DATA_NODE* GetSpareNode();
    int CommitWrite();
    DATA_NODE* GetNodeData();
    int CommitRead();
    uint32_t RellocNodeMainBuf(DATA_NODE* node, uint32_t size);
#if LM_RT_RING_GEV_RULES
    // Twins of the plain operations that wrap over all S + 1 entries.
    DATA_NODE* GetSpareNodeEx();
    int CommitWriteEx();
    int CommitReadEx();
    bool IsCanWriteEx() const;
    int32_t AdjustIndexEx(int32_t index) const;
#else
    DATA_NODE* GetOffestNodeData(uint32_t offset);
    uint32_t GetDataNodeCount() const;
#endif
    bool IsCanWrite() const;
    bool IsCanRead() const;
    int32_t AdjustIndex(int32_t index) const;

    int32_t SlotCount() const { return m_nSlots; }

private:
#if !LM_RT_RING_GEV_RULES
    CLMMutex m_mutex;  // kept for layout compatibility; no operation takes it
#endif
    DATA_NODE* m_pNodes;
    int32_t m_nSlots;
    std::atomic<int32_t> m_nWrite;
    std::atomic<int32_t> m_nRead;
};

#endif
