/*
 * Loads device descriptions into node maps and owns the result. A CNodeMapFactory keeps the raw
 * description bytes in a Data block that its copies share. CreateNodeMap resolves the content
 * type, unzips if needed, builds a map with lmgenapi::NodeMapImpl and by default frees the bytes.
 * CNodeMapRef holds at most one map: its load methods wrap the input in a temporary factory, its
 * destructor destroys the map, and its forwarding methods throw AccessException while it is empty.
 */
#include <GenApi/NodeMapRef.h>

#include "NodeMapImpl.h"
#include "ZipReader.h"

#include <fstream>
#include <iterator>

namespace GenApi_3_0 {

// ---- factory

struct CNodeMapFactory::Data {
    // The default content type is plain XML; loaded stays false until a constructor has stored
    // bytes, and becomes false again after release.
    ECameraDescriptionFileContentType type = ContentType_Xml;
    std::vector<char> bytes;
    bool loaded = false;
};

namespace {
std::vector<char> readFile(const gcstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) {
        std::string text = "Cannot open the description file '" + path.str() + "'";
        GENICAM_THROW(RuntimeException, text.c_str());
    }
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tests for the ZIP local file header signature "PK\3\4"; data shorter than four bytes is never
// taken as zipped.
bool looksZipped(const std::vector<char>& b) { return b.size() >= 4 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4; }
} // namespace

CNodeMapFactory::CNodeMapFactory() : m_pData(std::make_shared<Data>()) {}

// The file is read in full here, so an unreadable path fails at construction, not in
// CreateNodeMap.
CNodeMapFactory::CNodeMapFactory(ECameraDescriptionFileContentType type, const gcstring& fileName, ECacheUsage, bool)
    : m_pData(std::make_shared<Data>())
{
    m_pData->bytes = readFile(fileName);
    m_pData->type = type;
    m_pData->loaded = true;
}

CNodeMapFactory::CNodeMapFactory(ECameraDescriptionFileContentType type, const void* pData, size_t size, ECacheUsage, bool)
    : m_pData(std::make_shared<Data>())
{
    // A null pointer with size 0 is accepted and yields an empty, loaded description.
    if (!pData && size)
        GENICAM_THROW(InvalidArgumentException, "Description data pointer is NULL");
    const char* p = static_cast<const char*>(pData);
    m_pData->bytes.assign(p, p + size);
    m_pData->type = type;
    m_pData->loaded = true;
}

// Copies share one Data block, so releasing through one copy unloads every copy.
CNodeMapFactory::CNodeMapFactory(const CNodeMapFactory&) = default;
CNodeMapFactory& CNodeMapFactory::operator=(const CNodeMapFactory&) = default;
CNodeMapFactory::~CNodeMapFactory() = default;

bool CNodeMapFactory::IsLoaded() const { return m_pData && m_pData->loaded; }

void CNodeMapFactory::ReleaseCameraDescriptionFileData()
{
    m_pData->bytes.clear();
    m_pData->bytes.shrink_to_fit();
    m_pData->loaded = false;
}

INodeMap* CNodeMapFactory::CreateNodeMap(const gcstring& deviceName, bool release)
{
    if (!IsLoaded())
        GENICAM_THROW(RuntimeException, "No description loaded into the node map factory");
    ECameraDescriptionFileContentType type = m_pData->type;
    if (type == ContentType_Auto)
        type = looksZipped(m_pData->bytes) ? ContentType_ZippedXml : ContentType_Xml;
    std::unique_ptr<lmgenapi::NodeMapImpl> map;
    // The bytes are released only after build returns, so a failed build leaves the factory loaded
    // for another try.
    if (type == ContentType_ZippedXml) {
        map = lmgenapi::NodeMapImpl::build(lmgenapi::unzipFirstEntry(m_pData->bytes.data(), m_pData->bytes.size()),
                                           deviceName.str());
        if (release)
            ReleaseCameraDescriptionFileData();
    } else if (release && m_pData.use_count() == 1) {
        // The map takes the bytes over rather than copying them.
        map = lmgenapi::NodeMapImpl::build(std::move(m_pData->bytes), deviceName.str());
        ReleaseCameraDescriptionFileData();
    } else {
        // When another copy shares the Data, or release is false, the bytes are passed without
        // being moved, so they remain for further maps.
        map = lmgenapi::NodeMapImpl::build(m_pData->bytes, deviceName.str());
        if (release)
            ReleaseCameraDescriptionFileData();
    }
    return map.release();
}

// ---- reference

CNodeMapRef::CNodeMapRef(const gcstring& deviceName) : _Ptr(nullptr), m_DeviceName(deviceName) {}

// Takes over pNodeMap, which the destructor destroys.
CNodeMapRef::CNodeMapRef(INodeMap* pNodeMap, const gcstring& deviceName) : _Ptr(pNodeMap), m_DeviceName(deviceName) {}

CNodeMapRef::~CNodeMapRef() { _Destroy(); }

// Resetting to null lets a later load proceed; a second call does nothing.
void CNodeMapRef::_Destroy()
{
    if (_Ptr)
        _Ptr->Destroy();
    _Ptr = nullptr;
}

// When a map is already held, the new one is destroyed before throwing, so the call takes
// ownership of pNodeMap whether or not it succeeds.
void CNodeMapRef::_Initialize(INodeMap* pNodeMap)
{
    if (_Ptr) {
        if (pNodeMap)
            pNodeMap->Destroy();
        GENICAM_THROW(RuntimeException, "Node map already created");
    }
    _Ptr = pNodeMap;
}

void CNodeMapRef::_LoadXMLFromFactory(CNodeMapFactory& factory)
{
    if (_Ptr)
        GENICAM_THROW(RuntimeException, "Node map already created");
    // CreateNodeMap runs with its default of releasing the data; if it throws, _Ptr stays null.
    _Ptr = factory.CreateNodeMap(m_DeviceName);
}

void CNodeMapRef::_LoadXMLFromFile(const gcstring& fileName)
{
    // The file loads check for an existing map only after reading the file, inside
    // _LoadXMLFromFactory; the memory loads check before copying.
    CNodeMapFactory f(ContentType_Xml, fileName);
    _LoadXMLFromFactory(f);
}

void CNodeMapRef::_LoadXMLFromZIPFile(const gcstring& fileName)
{
    CNodeMapFactory f(ContentType_ZippedXml, fileName);
    _LoadXMLFromFactory(f);
}

void CNodeMapRef::_LoadXMLFromZIPData(const void* data, size_t size)
{
    if (_Ptr)
        GENICAM_THROW(RuntimeException, "Node map already created");
    CNodeMapFactory f(ContentType_ZippedXml, data, size);
    _LoadXMLFromFactory(f);
}

void CNodeMapRef::_LoadXMLFromString(const gcstring& xml)
{
    if (_Ptr)
        GENICAM_THROW(RuntimeException, "Node map already created");
    // size() excludes the terminating zero, so only the XML text is copied.
    CNodeMapFactory f(ContentType_Xml, xml.c_str(), xml.size());
    _LoadXMLFromFactory(f);
}

void CNodeMapRef::_LoadXMLFromData(const void* data, size_t size)
{
    if (_Ptr)
        GENICAM_THROW(RuntimeException, "Node map already created");
    CNodeMapFactory f(ContentType_Xml, data, size);
    _LoadXMLFromFactory(f);
}

// Every forwarding method below goes through this, so all of them throw AccessException on an
// empty reference.
INodeMap* CNodeMapRef::Valid() const
{
    if (!_Ptr)
        GENICAM_THROW(AccessException, "Feature not present (reference not valid)");
    return _Ptr;
}

gcstring CNodeMapRef::_GetDeviceName() const { return Valid()->GetDeviceName(); }
void CNodeMapRef::_Poll(int64_t elapsed) { Valid()->Poll(elapsed); }
void CNodeMapRef::_GetNodes(NodeList_t& nodes) const { Valid()->GetNodes(nodes); }
INode* CNodeMapRef::_GetNode(const gcstring& key) const { return Valid()->GetNode(key); }
void CNodeMapRef::_InvalidateNodes() const { Valid()->InvalidateNodes(); }
bool CNodeMapRef::_Connect(IPort* pPort, const gcstring& portName) const { return Valid()->Connect(pPort, portName); }
bool CNodeMapRef::_Connect(IPort* pPort) const { return Valid()->Connect(pPort); }

} // namespace GenApi_3_0
