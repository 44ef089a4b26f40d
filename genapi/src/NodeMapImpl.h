// The node map: owns the parsed description and every node built from it.
#pragma once

#include <GenApi/Interfaces.h>

#include "NameArena.h"
#include "NameIndex.h"

#include <pugixml.hpp>

#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace lmgenapi {

class NodeBase;
class PortNode;
class RegisterCore;

// Nodes live in the map's arena: one map is thousands of them, made and dropped together.
struct ArenaDelete {
    void operator()(NodeBase* n) const;
};
using NodePtr = std::unique_ptr<NodeBase, ArenaDelete>;

class NodeMapImpl final : public GenApi::INodeMap {
public:
    // Builds the whole map from plain XML bytes, which it keeps (node names point into them);
    // raises a GenICam exception and builds nothing for a description it cannot use.
    static std::unique_ptr<NodeMapImpl> build(std::vector<char> xml, const std::string& deviceName);
    ~NodeMapImpl() override;

    // INodeMap
    void GetNodes(GenApi::NodeList_t& Nodes) const override;
    GenApi::INode* GetNode(const GenICam::gcstring& Name) const override;
    void InvalidateNodes() const override;
    bool Connect(GenApi::IPort* pPort, const GenICam::gcstring& PortName) const override;
    bool Connect(GenApi::IPort* pPort) const override;
    GenICam::gcstring GetDeviceName() override { return m_deviceName.c_str(); }
    void Poll(int64_t ElapsedTime) override;
    GenApi::CLock& GetLock() const override { return m_lock; }
    uint64_t GetNumNodes() const override { return m_nodes.size(); }
    void Destroy() override { delete this; }

    NodeBase* find(std::string_view name) const;
    // The node a reference names. A name that no node has gives a stand-in that is not
    // implemented, and marks the referring node not implemented too: one dangling reference in a
    // camera's description costs that feature, not the camera.
    NodeBase* findRequired(std::string_view name, NodeBase& from);
    // Invalidates the caches of the given node and of everything that depends on it.
    void invalidateFrom(NodeBase* node, bool includeSelf);
    // The same for the node, everything it is computed from down to the registers, and what
    // depends on any of those; 'keep' is left alone and not walked through.
    void invalidateWithSources(NodeBase* node, const NodeBase* keep);
    // After a write to a selector: the caches of the selected features and of everything they are
    // computed from (the selector excepted) go; what merely depends on one of those works out its
    // access mode again but keeps its register bytes.
    void invalidateSelected(const std::pmr::vector<NodeBase*>& selected, const NodeBase* selector);
    // Invalidates every register of the port whose cached bytes overlap the written range.
    void invalidateOverlapping(const PortNode* port, int64_t address, int64_t length, const RegisterCore* except);
    void registerRegister(RegisterCore* r) { m_registers.push_back(r); }
    // Some descriptions name their port without declaring it; such a port is made on first use.
    PortNode* implicitPort(std::string_view name);

    std::pmr::memory_resource* arena() { return &m_arena; }
    // Evaluation depth across nodes, so that long reference chains cannot exhaust the stack.
    int& depth() { return m_depth; }
    // Set when an access mode could not be worked out because references nest too deeply.
    bool& nestingLimitHit() { return m_nestingLimitHit; }
    // One read: from the start of an outermost evaluation until it ends or anything is written.
    // Values worked out within one read are kept for it, so that a node that several others read
    // is evaluated once (see NodeBase::evaluateOnce).
    uint64_t readEpoch() const { return m_readEpoch; }
    void forgetValues() { ++m_readEpoch; }
    int& evaluations() { return m_evaluations; }  // evaluations under way, nested or not

private:
    // Walks what depends on the stack's nodes (not yet marked with mark), marking each and calling
    // drop on it.
    void dropDependents(std::vector<NodeBase*> stack, uint32_t mark, void (NodeBase::*drop)());
    NodeMapImpl() = default;
    void createNodes(pugi::xml_node parent, pugi::xml_node structReg);
    void createNode(pugi::xml_node el, const char* kind, pugi::xml_node structReg, const std::string& enumName);
    template <class T, class... Args>
    NodePtr make(Args&&... args)
    {
        void* p = m_arena.allocate(sizeof(T), alignof(T));
        return NodePtr(new (p) T(std::forward<Args>(args)...));
    }
    bool addNode(NodePtr node);

    std::string m_deviceName;
    std::vector<char> m_text;
    pugi::xml_document m_doc;
    std::pmr::monotonic_buffer_resource m_arena{64 * 1024};
    std::vector<NodePtr> m_nodes;
    NameIndex m_byName;
    NameArena m_syntheticNames;
    std::vector<NodePtr> m_standIns;
    NameIndex m_standInByName;
    std::vector<RegisterCore*> m_registers;
    mutable GenApi::CLock m_lock;
    uint32_t m_epoch = 0;
    int m_depth = 0;
    bool m_nestingLimitHit = false;
    uint64_t m_readEpoch = 1;
    int m_evaluations = 0;
};

// Local element name without a namespace prefix.
const char* localName(const char* name);

} // namespace lmgenapi
