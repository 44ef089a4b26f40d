// A doubly linked list of frame-queue nodes with a count.
#ifndef CBUFLIST_H
#define CBUFLIST_H

struct BUF_NODE {
    unsigned char* pData;  // owned, new[]
    unsigned int nSize;    // capacity in bytes
    unsigned int nLength;  // valid bytes
    unsigned int nKey;
    BUF_NODE* pNext;
    BUF_NODE* pPrev;
};

class CBufList {
public:
    CBufList();
    ~CBufList();

    bool IsEmpty() const;
    unsigned int GetCount() const;
    BUF_NODE* Head() const;
    int AddTail(BUF_NODE* pNode);
    int AddHead(BUF_NODE* pNode);
    BUF_NODE* RemoveHead();
    BUF_NODE* RemoveTail();
    void RemoveAll();
    int GetDataNode(int nIndex, BUF_NODE* pNode);

private:
    CBufList(const CBufList&) = delete;
    CBufList& operator=(const CBufList&) = delete;

    BUF_NODE* m_pHead;
    BUF_NODE* m_pTail;
    unsigned int m_nCount;
};

#endif
