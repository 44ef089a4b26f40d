// Loading a device description into a node map and owning it.
#pragma once

#include <GenApi/Pointer.h>
#include <memory>

namespace GenApi_3_0 {

// Holds a description (plain or zipped XML, from memory or a file) until it is turned into
// node maps. Bad input raises a GenICam exception here or in CreateNodeMap.
class LM_GENAPI_API CNodeMapFactory {
public:
    CNodeMapFactory();
    CNodeMapFactory(ECameraDescriptionFileContentType ContentType, const gcstring& FileName,
                    ECacheUsage CacheUsage = CacheUsage_Automatic, bool SuppressStringsOnLoad = false);
    CNodeMapFactory(ECameraDescriptionFileContentType ContentType, const void* pData, size_t DataSize,
                    ECacheUsage CacheUsage = CacheUsage_Automatic, bool SuppressStringsOnLoad = false);
    CNodeMapFactory(const CNodeMapFactory&);
    CNodeMapFactory& operator=(const CNodeMapFactory&);
    ~CNodeMapFactory();

    // A new node map; the caller owns it (INodeMap::Destroy or a CNodeMapRef).
    INodeMap* CreateNodeMap(const gcstring& DeviceName = "Device", bool DoReleaseCameraDescriptionFileData = true);
    bool IsLoaded() const;
    void ReleaseCameraDescriptionFileData();

private:
    struct Data;
    std::shared_ptr<Data> m_pData;
};

// One node map per reference; the reference destroys it.
class LM_GENAPI_API CNodeMapRef {
public:
    explicit CNodeMapRef(const gcstring& DeviceName = "Device");
    CNodeMapRef(INodeMap* pNodeMap, const gcstring& DeviceName = "Device");
    CNodeMapRef(const CNodeMapRef&) = delete;
    CNodeMapRef& operator=(const CNodeMapRef&) = delete;
    virtual ~CNodeMapRef();

    void _Destroy();
    void _Initialize(INodeMap* pNodeMap);
    void _LoadXMLFromFile(const gcstring& FileName);
    void _LoadXMLFromZIPFile(const gcstring& ZipFileName);
    void _LoadXMLFromZIPData(const void* zipData, size_t zipSize);
    void _LoadXMLFromString(const gcstring& XMLData);
    void _LoadXMLFromData(const void* pData, size_t size);
    void _LoadXMLFromFactory(CNodeMapFactory& Factory);

    gcstring _GetDeviceName() const;
    void _Poll(int64_t ElapsedTime);
    void _GetNodes(NodeList_t& Nodes) const;
    INode* _GetNode(const gcstring& key) const;
    INode* GetNode(const gcstring& key) const { return _GetNode(key); }
    void _InvalidateNodes() const;
    bool _Connect(IPort* pPort, const gcstring& PortName) const;
    bool _Connect(IPort* pPort) const;
    operator INodeMap*() const { return _Ptr; }

    INodeMap* _Ptr;

private:
    INodeMap* Valid() const;
    gcstring m_DeviceName;
};

} // namespace GenApi_3_0

namespace GenApi = GenApi_3_0;
