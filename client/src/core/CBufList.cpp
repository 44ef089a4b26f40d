/*
 * Links frame nodes made by the caller into a doubly linked list that can be pushed and popped at
 * either end. m_nCount, not the head pointer, decides whether the list is empty. A node taken out
 * comes back unlinked and belongs to the caller. Nodes still linked at RemoveAll or at destruction
 * are freed along with their data.
 */
#include "CBufList.h"

#include <cstring>

CBufList::CBufList() : m_pHead(nullptr), m_pTail(nullptr), m_nCount(0) {}

CBufList::~CBufList() { RemoveAll(); }

bool CBufList::IsEmpty() const { return m_nCount == 0; }

unsigned int CBufList::GetCount() const { return m_nCount; }

// The head pointer is returned only while the count is nonzero.
BUF_NODE* CBufList::Head() const { return m_nCount == 0 ? nullptr : m_pHead; }

int CBufList::AddTail(BUF_NODE* pNode) {
    if (!pNode) return 0;
    pNode->pNext = nullptr;
    // The previous tail, if any, becomes the new node's predecessor, so links in both directions
    // stay consistent.
    pNode->pPrev = m_nCount == 0 ? nullptr : m_pTail;
    if (m_nCount == 0)
        m_pHead = pNode;
    else
        m_pTail->pNext = pNode;
    m_pTail = pNode;
    ++m_nCount;
    return 1;
}

int CBufList::AddHead(BUF_NODE* pNode) {
    if (!pNode) return 0;
    pNode->pPrev = nullptr;
    pNode->pNext = m_nCount == 0 ? nullptr : m_pHead;
    if (m_nCount == 0)
        m_pTail = pNode;
    else
        m_pHead->pPrev = pNode;
    m_pHead = pNode;
    ++m_nCount;
    return 1;
}

BUF_NODE* CBufList::RemoveHead() {
    if (m_nCount == 0) return nullptr;
    BUF_NODE* pNode = m_pHead;
    m_pHead = pNode->pNext;
    if (m_pHead) m_pHead->pPrev = nullptr;
    // When the last node leaves, both ends are cleared so the next add starts from an empty list.
    if (--m_nCount == 0) m_pHead = m_pTail = nullptr;
    pNode->pNext = pNode->pPrev = nullptr;
    return pNode;
}

BUF_NODE* CBufList::RemoveTail() {
    if (m_nCount == 0) return nullptr;
    BUF_NODE* pNode = m_pTail;
    m_pTail = pNode->pPrev;
    if (m_pTail) m_pTail->pNext = nullptr;
    if (--m_nCount == 0) m_pHead = m_pTail = nullptr;
    pNode->pNext = pNode->pPrev = nullptr;
    return pNode;
}

void CBufList::RemoveAll() {
    while (BUF_NODE* pNode = RemoveHead()) {
        delete[] pNode->pData;
        delete pNode;
    }
}

// Walks from the head and copies the first node whose key exceeds nIndex into pNode. Its data
// (nLength bytes) is copied only when both buffers exist, so pNode's buffer must hold that many
// bytes. Returns 0 when no key qualifies or the list is empty.
int CBufList::GetDataNode(int nIndex, BUF_NODE* pNode) {
    if (!pNode || m_nCount == 0) return 0;
    BUF_NODE* p = m_pHead;
    for (unsigned int i = 0; i < m_nCount && p; ++i, p = p->pNext) {
        if (static_cast<long long>(p->nKey) > nIndex) {
            pNode->nKey = p->nKey;
            pNode->nLength = p->nLength;
            pNode->nSize = p->nSize;
            if (pNode->pData && p->pData) std::memcpy(pNode->pData, p->pData, p->nLength);
            return 1;
        }
    }
    return 0;
}
