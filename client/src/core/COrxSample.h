// The frame queue's pair of lists (queued frames and spare nodes) with node allocation.
#ifndef CORXSAMPLE_H
#define CORXSAMPLE_H

#include "CBufList.h"

class COrxSample {
public:
    COrxSample();
    virtual ~COrxSample();

    int InitList(unsigned int nNodeCount, unsigned int nNodeSize);
    BUF_NODE* GetSpareNode();
    BUF_NODE* GetDataNode();
    BUF_NODE* HeadSpareNode();
    BUF_NODE* HeadDataNode();
    int AddNodeToDataList(BUF_NODE* pNode);
    int AddNodeToSpareList(BUF_NODE* pNode);
    int ResizeNode(BUF_NODE* pNode, unsigned int nSize);
    unsigned int GetDataListCount();
    int ReleaseList();

private:
    COrxSample(const COrxSample&) = delete;
    COrxSample& operator=(const COrxSample&) = delete;

    CBufList* m_pDataList;
    CBufList* m_pSpareList;
};

#endif
