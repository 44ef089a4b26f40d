/*
 * Forwards a producer and consumer ring's calls to the one CBufList it owns, answering null, 0 or
 * LM_E_CALLORDER while no list exists, before Init or after Init could not allocate one.
 * LM_RT_RING_GEV_RULES fixes at build time which extra calls it offers: the Ex producer and
 * consumer steps, or offset reads and a fill count.
 */
#include "CBufCtrl.h"

#include <new>

#include "LmRuntime.h"

CBufCtrl::CBufCtrl() : m_pList(nullptr), m_nNodeCount(0), m_nMainSize(0) {
#if LM_RT_RING_GEV_RULES
    m_pMutex = new (std::nothrow) CLMMutex;
#endif
}

CBufCtrl::~CBufCtrl() {
    delete m_pList;
#if LM_RT_RING_GEV_RULES
    delete m_pMutex;
#endif
}

// Deletes any earlier list first, so nodes handed out before are gone; call it only while neither
// side holds a node. The counts are recorded as asked, before CBufList caps the sizes.
uint32_t CBufCtrl::Init(uint32_t nodeCount, uint32_t mainSize, uint32_t sideSize) {
    m_nNodeCount = nodeCount;
    m_nMainSize = mainSize;
    delete m_pList;
    m_pList = new (std::nothrow) CBufList;
    if (!m_pList) return LM_E_RESOURCE;
    return m_pList->InitBufList(nodeCount, mainSize, sideSize);
}

DATA_NODE* CBufCtrl::GetSpareNode() { return m_pList ? m_pList->GetSpareNode() : nullptr; }
int CBufCtrl::CommitWrite() { return m_pList ? m_pList->CommitWrite() : 0; }
DATA_NODE* CBufCtrl::GetDataNode() { return m_pList ? m_pList->GetNodeData() : nullptr; }
int CBufCtrl::CommitRead() { return m_pList ? m_pList->CommitRead() : 0; }

uint32_t CBufCtrl::RellocNodeMainBuf(DATA_NODE* node, uint32_t size) {
    return m_pList ? m_pList->RellocNodeMainBuf(node, size) : LM_E_CALLORDER;
}

#if LM_RT_RING_GEV_RULES
DATA_NODE* CBufCtrl::GetSpareNodeEx() { return m_pList ? m_pList->GetSpareNodeEx() : nullptr; }
int CBufCtrl::CommitWriteEx() { return m_pList ? m_pList->CommitWriteEx() : 0; }
int CBufCtrl::CommitReadEx() { return m_pList ? m_pList->CommitReadEx() : 0; }
#else
DATA_NODE* CBufCtrl::GetOffsetDataNode(uint32_t offset) { return m_pList ? m_pList->GetOffestNodeData(offset) : nullptr; }
uint32_t CBufCtrl::GetDataNodeCount() { return m_pList ? m_pList->GetDataNodeCount() : 0; }
#endif
