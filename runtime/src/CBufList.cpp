/*
 * Keeps a single-producer, single-consumer ring of preallocated nodes, each with a 64-byte-aligned
 * main buffer and an optional side buffer. The producer takes the node at W with GetSpareNode,
 * fills it and publishes it with CommitWrite; the consumer takes the node at R with GetNodeData
 * and moves on with CommitRead. Each side stores only its own index, with release, and reads the
 * other's with acquire. A ring of S positions holds at most S - 1 filled nodes, since W never
 * steps onto R.
 */
#include "CBufList.h"

#include <cstring>

#include "LmRuntime.h"

namespace {
constexpr uint32_t kNodeAlignment = 64;

unsigned char* AllocNodeBuffer(uint32_t size) {
    return static_cast<unsigned char*>(LM_Aligned_Malloc(size, kNodeAlignment));
}
}  // namespace

CBufList::CBufList() : m_pNodes(nullptr), m_nSlots(kDefaultSlots), m_nWrite(0), m_nRead(0) {}

CBufList::~CBufList() { ReleaseBufList(); }

// Also restores the default S and zeroes both indices, so the next Init starts from an empty ring.
void CBufList::ReleaseBufList() {
    if (m_pNodes) {
        for (int32_t i = 0; i <= m_nSlots; ++i) {
            LM_Aligned_Free(m_pNodes[i].pMainBuf);
            LM_Aligned_Free(m_pNodes[i].pSideBuf);
            m_pNodes[i] = DATA_NODE{};
        }
        LM_Aligned_Free(m_pNodes);
        m_pNodes = nullptr;
    }
    m_nSlots = kDefaultSlots;
    m_nWrite.store(0, std::memory_order_relaxed);
    m_nRead.store(0, std::memory_order_relaxed);
}

uint32_t CBufList::InitBufList(uint32_t nodeCount, uint32_t mainSize, uint32_t sideSize) {
    ReleaseBufList();
    if (mainSize == 0) return LM_E_PARAMETER;
    // Out-of-range counts keep the default that ReleaseBufList just restored; nodeCount 3 gives S
    // = 4, so at most 3 filled nodes.
    if (nodeCount >= 1 && nodeCount <= kMaxNodeCount) m_nSlots = static_cast<int32_t>(nodeCount) + 1;

    // Every one of the S + 1 entries gets its buffers; positions use the first S.
    m_pNodes = static_cast<DATA_NODE*>(LM_Aligned_Malloc(sizeof(DATA_NODE) * (m_nSlots + 1), kNodeAlignment));
    if (!m_pNodes) {
        ReleaseBufList();
        return LM_E_RESOURCE;
    }
    // Sizes are capped silently, so nMainSize, not the size asked, tells the producer a node's
    // real capacity.
    if (mainSize > LmVariant::kRingBufferCap) mainSize = LmVariant::kRingBufferCap;
    if (sideSize > LmVariant::kRingBufferCap) sideSize = LmVariant::kRingBufferCap;
    for (int32_t i = 0; i <= m_nSlots; ++i) {
        DATA_NODE& node = m_pNodes[i];
        node.pMainBuf = AllocNodeBuffer(mainSize);
        if (!node.pMainBuf) {
            ReleaseBufList();
            return LM_E_RESOURCE;
        }
        node.nMainSize = mainSize;
        if (sideSize != 0) {
            node.pSideBuf = AllocNodeBuffer(sideSize);
            if (!node.pSideBuf) {
                ReleaseBufList();
                return LM_E_RESOURCE;
            }
            node.nSideSize = sideSize;
        }
    }
    return LM_OK;
}

// Corrects only one step past either end, -1 to S - 1 and S to 0, which is all the ±1 steps of the
// callers need.
int32_t CBufList::AdjustIndex(int32_t index) const {
    if (index < 0) return m_nSlots - 1;
    if (index >= m_nSlots) return 0;
    return index;
}

// Producer side: only the producer moves W, so W is read relaxed and R with acquire.
bool CBufList::IsCanWrite() const {
    if (!m_pNodes) return false;
    int32_t w = m_nWrite.load(std::memory_order_relaxed);
    // With S = 4 and R = 0, W stops at 3 with three nodes filled. Node R - 1 is never writable
    // either.
    return AdjustIndex(w + 1) != m_nRead.load(std::memory_order_acquire);
}

bool CBufList::IsCanRead() const {
    if (!m_pNodes) return false;
    int32_t r = m_nRead.load(std::memory_order_relaxed);
    if (m_nWrite.load(std::memory_order_acquire) == r) return false;
#if LM_RT_RING_GEV_RULES
    // Under GEV rules a node whose length is 0 is not readable even though W has passed it.
    if (m_pNodes[r].nMainLen == 0) return false;
#endif
    return true;
}

DATA_NODE* CBufList::GetSpareNode() {
    if (!IsCanWrite()) return nullptr;
    return &m_pNodes[m_nWrite.load(std::memory_order_relaxed)];
}

int CBufList::CommitWrite() {
    if (!m_pNodes) return 0;
    int32_t w = m_nWrite.load(std::memory_order_relaxed);
    const DATA_NODE& node = m_pNodes[w];
    if (!node.pMainBuf) return 0;
#if LM_RT_RING_GEV_RULES
    // The producer must set nMainLen before committing; a zero length leaves W in place and
    // returns 0.
    if (node.nMainLen == 0) return 0;
#endif
    // Release: the node's contents become visible before the new W.
    m_nWrite.store(AdjustIndex(w + 1), std::memory_order_release);
    return 1;
}

DATA_NODE* CBufList::GetNodeData() {
    if (!IsCanRead()) return nullptr;
    return &m_pNodes[m_nRead.load(std::memory_order_relaxed)];
}

// After R moves from r to r + 1, W can never reach node r, so the node just read stays intact
// until the next CommitRead clears its length.
int CBufList::CommitRead() {
    if (!m_pNodes) return 0;
    int32_t r = m_nRead.load(std::memory_order_relaxed);
    // The node read before this one has been out of the producer's reach until now.
    m_pNodes[AdjustIndex(r - 1)].nMainLen = 0;
    m_nRead.store(AdjustIndex(r + 1), std::memory_order_release);
    return 1;
}

#if !LM_RT_RING_GEV_RULES
DATA_NODE* CBufList::GetOffestNodeData(uint32_t offset) {
    // Counts offset nodes on from R, wrapping modulo S: with S = 4, R = 3 and offset 2 it gives
    // node 1.
    if (!IsCanRead() || offset > static_cast<uint32_t>(m_nSlots)) return nullptr;
    int32_t r = m_nRead.load(std::memory_order_relaxed);
    return &m_pNodes[(r + static_cast<int32_t>(offset)) % m_nSlots];
}

uint32_t CBufList::GetDataNodeCount() const {
    int32_t diff = m_nWrite.load(std::memory_order_acquire) - m_nRead.load(std::memory_order_acquire);
    // W - R may be negative; with S = 4, W = 1 and R = 3 the difference -2 stays -2 after the
    // first modulo, becomes 2 after adding S, and the final modulo leaves 2.
    return static_cast<uint32_t>(((diff % m_nSlots) + m_nSlots) % m_nSlots);
}
#else
int32_t CBufList::AdjustIndexEx(int32_t index) const {
    // Wraps over all S + 1 entries, -1 to S and S + 1 to 0, so the Ex ring holds one more node
    // than the plain one.
    if (index < 0) return m_nSlots;
    if (index > m_nSlots) return 0;
    return index;
}

bool CBufList::IsCanWriteEx() const {
    if (!m_pNodes) return false;
    int32_t w = m_nWrite.load(std::memory_order_relaxed);
    return AdjustIndexEx(w + 1) != m_nRead.load(std::memory_order_acquire);
}

DATA_NODE* CBufList::GetSpareNodeEx() {
    if (!IsCanWriteEx()) return nullptr;
    return &m_pNodes[m_nWrite.load(std::memory_order_relaxed)];
}

int CBufList::CommitWriteEx() {
    if (!m_pNodes) return 0;
    int32_t w = m_nWrite.load(std::memory_order_relaxed);
    // Same length rule as CommitWrite: a node with no main buffer or a zero length is not
    // published.
    if (!m_pNodes[w].pMainBuf || m_pNodes[w].nMainLen == 0) return 0;
    m_nWrite.store(AdjustIndexEx(w + 1), std::memory_order_release);
    return 1;
}

int CBufList::CommitReadEx() {
    if (!m_pNodes) return 0;
    int32_t r = m_nRead.load(std::memory_order_relaxed);
    m_pNodes[AdjustIndexEx(r - 1)].nMainLen = 0;
    m_nRead.store(AdjustIndexEx(r + 1), std::memory_order_release);
    return 1;
}
#endif

uint32_t CBufList::RellocNodeMainBuf(DATA_NODE* node, uint32_t size) {
    if (!node || size == 0) return LM_E_PARAMETER;
    if (!node->pMainBuf) return LM_E_CALLORDER;
    // Unlike InitBufList, a size above the cap is refused, not capped.
    if (size > LmVariant::kRingBufferCap) return LM_E_RESOURCE;
    // The old contents are not copied. On failure the node keeps no main buffer and nMainSize 0,
    // so CommitWrite refuses it and a further call answers LM_E_CALLORDER.
    LM_Aligned_Free(node->pMainBuf);
    node->pMainBuf = AllocNodeBuffer(size);
    node->nMainLen = 0;
    if (!node->pMainBuf) {
        node->nMainSize = 0;
        return LM_E_RESOURCE;
    }
    node->nMainSize = size;
    return LM_OK;
}
