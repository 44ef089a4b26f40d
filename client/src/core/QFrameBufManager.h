// The frame queue between a camera's grab thread and its save thread: a fixed pool of nodes on a
// spare list and a data list. A full queue overwrites its oldest frame; the grab thread never waits.
#ifndef QFRAMEBUFMANAGER_H
#define QFRAMEBUFMANAGER_H

#include <QMutex>

class COrxSample;

class QFrameBufManager {
public:
    static QFrameBufManager* Instance(unsigned int nNodeCount, unsigned int nNodeSize);
    static void ReleaseInstance();

    bool InitList(unsigned int nNodeCount, unsigned int nNodeSize);
    void UnInitList();
    void AddOneFrameToList(unsigned char* pSrc, unsigned int nLength);
    int GetOneFrame(unsigned char* pDst, unsigned int nSize);
    void ClearFrameBufList();

    virtual ~QFrameBufManager();

protected:
    QFrameBufManager();

private:
    COrxSample* m_pOrxSample;
    QMutex* m_pMutex;

    static QFrameBufManager* ms_pFrameBufManager;
};

#endif
