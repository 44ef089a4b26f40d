/*
 * A process-wide manager wraps a COrxSample node pool and a mutex, both created by InitList and
 * freed by UnInitList. The producer takes a spare node, or a queued one when none is spare, copies
 * the frame in and queues it; the consumer takes a queued node, copies it out and returns it to
 * the spare list. List operations in the add, get and clear calls run under the mutex, while the
 * byte copies run outside it.
 */
#include "QFrameBufManager.h"

#include <QMutexLocker>

#include <cstring>
#include <new>

#include "COrxSample.h"

QFrameBufManager* QFrameBufManager::ms_pFrameBufManager = nullptr;

QFrameBufManager::QFrameBufManager() : m_pOrxSample(nullptr), m_pMutex(nullptr) {}

QFrameBufManager::~QFrameBufManager() { UnInitList(); }

// Sizes only count on the first call; later calls return the existing manager as it is.
QFrameBufManager* QFrameBufManager::Instance(unsigned int nNodeCount, unsigned int nNodeSize) {
    if (ms_pFrameBufManager) return ms_pFrameBufManager;
    QFrameBufManager* pManager = new (std::nothrow) QFrameBufManager();
    if (!pManager) return nullptr;
    if (!pManager->InitList(nNodeCount, nNodeSize)) {
        delete pManager;
        return nullptr;
    }
    ms_pFrameBufManager = pManager;
    return ms_pFrameBufManager;
}

void QFrameBufManager::ReleaseInstance() {
    delete ms_pFrameBufManager;
    ms_pFrameBufManager = nullptr;
}

bool QFrameBufManager::InitList(unsigned int nNodeCount, unsigned int nNodeSize) {
    // Pools from an earlier call are freed first.
    UnInitList();
    m_pOrxSample = new (std::nothrow) COrxSample();
    m_pMutex = new (std::nothrow) QMutex();
    if (!m_pOrxSample || !m_pMutex) return false;
    return m_pOrxSample->InitList(nNodeCount, nNodeSize) == 1;
}

void QFrameBufManager::UnInitList() {
    delete m_pOrxSample;
    m_pOrxSample = nullptr;
    delete m_pMutex;
    m_pMutex = nullptr;
}

void QFrameBufManager::AddOneFrameToList(unsigned char* pSrc, unsigned int nLength) {
    if (!pSrc || !m_pOrxSample || !m_pMutex) return;
    BUF_NODE* pNode = nullptr;
    {
        QMutexLocker lock(m_pMutex);
        pNode = m_pOrxSample->GetSpareNode();
        // A full queue gives up its oldest frame.
        if (!pNode) pNode = m_pOrxSample->GetDataNode();
        if (!pNode) return;
        if (pNode->nSize < nLength && !m_pOrxSample->ResizeNode(pNode, nLength)) {
            // A node that could not grow goes back to the pool without the frame.
            m_pOrxSample->AddNodeToSpareList(pNode);
            return;
        }
    }
    // The copy runs unlocked so the other thread can move nodes meanwhile.
    std::memcpy(pNode->pData, pSrc, nLength);
    pNode->nLength = nLength;
    QMutexLocker lock(m_pMutex);
    m_pOrxSample->AddNodeToDataList(pNode);
}

int QFrameBufManager::GetOneFrame(unsigned char* pDst, unsigned int nSize) {
    if (!m_pOrxSample || !m_pMutex || !pDst) return 0;
    BUF_NODE* pNode = nullptr;
    {
        QMutexLocker lock(m_pMutex);
        pNode = m_pOrxSample->GetDataNode();
        if (!pNode) return 0;
        // An empty frame or one longer than nSize is dropped back to the spare list and reports 0.
        if (!pNode->pData || pNode->nLength == 0 || pNode->nLength > nSize) {
            m_pOrxSample->AddNodeToSpareList(pNode);
            return 0;
        }
    }
    // Bytes past the frame read as zero.
    std::memset(pDst, 0, nSize);
    std::memcpy(pDst, pNode->pData, pNode->nLength);
    QMutexLocker lock(m_pMutex);
    m_pOrxSample->AddNodeToSpareList(pNode);
    return 1;
}

void QFrameBufManager::ClearFrameBufList() {
    if (!m_pOrxSample || !m_pMutex) return;
    QMutexLocker lock(m_pMutex);
    while (BUF_NODE* pNode = m_pOrxSample->GetDataNode()) m_pOrxSample->AddNodeToSpareList(pNode);
}
