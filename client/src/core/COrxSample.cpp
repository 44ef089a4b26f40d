/*
 * Keeps a pool of equal-size frame nodes. InitList fills the spare list. A producer takes a spare
 * node, fills it and appends it to the data list. A consumer removes nodes from the data list's
 * head and hands them back to the spare list. Both lists are owned here, so deleting them frees
 * every node still linked.
 */
#include "COrxSample.h"

#include <cstring>
#include <new>

COrxSample::COrxSample() : m_pDataList(nullptr), m_pSpareList(nullptr) {}

COrxSample::~COrxSample() { ReleaseList(); }

int COrxSample::InitList(unsigned int nNodeCount, unsigned int nNodeSize) {
    // Calling InitList again discards the previous lists and all their nodes before building new
    // ones.
    ReleaseList();
    m_pDataList = new (std::nothrow) CBufList();
    m_pSpareList = new (std::nothrow) CBufList();
    if (!m_pDataList || !m_pSpareList) {
        ReleaseList();
        return 0;
    }
    for (unsigned int i = 0; i < nNodeCount; ++i) {
        BUF_NODE* pNode = new (std::nothrow) BUF_NODE;
        if (!pNode) {
            // A partial pool is never kept: the nodes made so far are freed along with both lists.
            ReleaseList();
            return 0;
        }
        // Zeroing clears the links, length and key before the node is linked.
        std::memset(pNode, 0, sizeof *pNode);
        pNode->pData = new (std::nothrow) unsigned char[nNodeSize];
        if (!pNode->pData) {
            delete pNode;
            ReleaseList();
            return 0;
        }
        pNode->nSize = nNodeSize;
        m_pSpareList->AddTail(pNode);
    }
    return 1;
}

BUF_NODE* COrxSample::GetSpareNode() { return m_pSpareList ? m_pSpareList->RemoveHead() : nullptr; }

BUF_NODE* COrxSample::GetDataNode() { return m_pDataList ? m_pDataList->RemoveHead() : nullptr; }

BUF_NODE* COrxSample::HeadSpareNode() { return m_pSpareList ? m_pSpareList->Head() : nullptr; }

BUF_NODE* COrxSample::HeadDataNode() { return m_pDataList ? m_pDataList->Head() : nullptr; }

int COrxSample::AddNodeToDataList(BUF_NODE* pNode) {
    if (!pNode || !m_pDataList) return 0;
    return m_pDataList->AddTail(pNode);
}

int COrxSample::AddNodeToSpareList(BUF_NODE* pNode) {
    if (!pNode || !m_pSpareList) return 0;
    return m_pSpareList->AddTail(pNode);
}

// The old data is freed first, so if allocation fails the node is left with no data and nSize 0.
int COrxSample::ResizeNode(BUF_NODE* pNode, unsigned int nSize) {
    if (!pNode) return 0;
    delete[] pNode->pData;
    pNode->pData = new (std::nothrow) unsigned char[nSize];
    if (!pNode->pData) {
        pNode->nSize = 0;
        return 0;
    }
    pNode->nSize = nSize;
    return 1;
}

unsigned int COrxSample::GetDataListCount() { return m_pDataList ? m_pDataList->GetCount() : 0; }

// Always returns 1, and it can be called when the lists were never made.
int COrxSample::ReleaseList() {
    delete m_pDataList;
    delete m_pSpareList;
    m_pDataList = nullptr;
    m_pSpareList = nullptr;
    return 1;
}
