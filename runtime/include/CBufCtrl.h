// Owner of one CBufList and the face callers use; every operation without a list gives
// null, 0 or (RellocNodeMainBuf) LM_E_CALLORDER.
#ifndef CBUFCTRL_H
#define CBUFCTRL_H

#include <cstdint>

#include "CBufList.h"
#include "CLMMutex.h"

class CBufCtrl {
public:
    CBufCtrl();
    ~CBufCtrl();
    CBufCtrl(const CBufCtrl&) = delete;
    CBufCtrl& operator=(const CBufCtrl&) = delete;

    uint32_t Init(uint32_t nodeCount, uint32_t mainSize, uint32_t sideSize);
    DATA_NODE* GetSpareNode();
    int CommitWrite();
    DATA_NODE* GetDataNode();
    int CommitRead();
    uint32_t RellocNodeMainBuf(DATA_NODE* node, uint32_t size);
#if LM_RT_RING_GEV_RULES
    DATA_NODE* GetSpareNodeEx();
    int CommitWriteEx();
    int CommitReadEx();
#else
    DATA_NODE* GetOffsetDataNode(uint32_t offset);
    uint32_t GetDataNodeCount();
#endif

private:
    CBufList* m_pList;
    uint32_t m_nNodeCount;
    uint32_t m_nMainSize;
#if LM_RT_RING_GEV_RULES
    CLMMutex* m_pMutex;  // belongs to the controller in this library; no operation takes it
#endif
};

#endif
