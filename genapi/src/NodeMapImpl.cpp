/*
 * Builds the node map from raw description bytes and keeps its caches coherent afterwards. build
 * parses the XML in place, then createNodes and createNode walk the element tree, turning each
 * recognised element into an arena-allocated node indexed by name. Every node then runs configure,
 * which resolves references by name and so needs all nodes to exist, and then linkDependencies,
 * which needs those resolved references. Nodes reached from the "Root" category are marked as
 * features. The invalidation walks share m_epoch: each walk takes a fresh mark, so nodes are
 * visited once per walk without clearing marks, and each walk ends the current read through
 * forgetValues.
 */
#include "NodeMapImpl.h"

#include "Nodes.h"

#include <algorithm>
#include <cstring>

namespace lmgenapi {

namespace {
// Groups and inline nodes may nest; deeper than this is not a real description.
constexpr int kMaxNesting = 64;

enum class KindId { None, Category, Integer, IntReg, MaskedIntReg, Float, FloatReg, Converter, IntConverter, SwissKnife,
                    IntSwissKnife, Boolean, Command, Enumeration, String, StringReg, Register, Port, Generic };

// Every child element of every node passes here, so the first letter picks the candidates.
KindId kindOf(const char* tag)
{
    auto is = [tag](const char* name) { return std::strcmp(tag, name) == 0; };
    // Dispatches on the first character and then compares the whole name, so "IntReg" reaches 'I'
    // and matches after "Integer" fails. Any other tag gives None, including an empty one, whose
    // first character is the terminator.
    switch (tag[0]) {
    case 'A': return is("AdvFeatureLock") ? KindId::Generic : KindId::None;
    case 'B': return is("Boolean") ? KindId::Boolean : KindId::None;
    case 'C':
        return is("Category") ? KindId::Category : is("Command") ? KindId::Command
               : is("Converter") ? KindId::Converter : is("ConfRom") ? KindId::Generic : KindId::None;
    case 'E': return is("Enumeration") ? KindId::Enumeration : KindId::None;
    case 'F': return is("Float") ? KindId::Float : is("FloatReg") ? KindId::FloatReg : KindId::None;
    case 'I':
        return is("Integer") ? KindId::Integer : is("IntReg") ? KindId::IntReg
               : is("IntSwissKnife") ? KindId::IntSwissKnife : is("IntConverter") ? KindId::IntConverter
               : is("IntKey") ? KindId::Generic : KindId::None;
    case 'M': return is("MaskedIntReg") ? KindId::MaskedIntReg : KindId::None;
    case 'N': return is("Node") ? KindId::Generic : KindId::None;
    case 'P': return is("Port") ? KindId::Port : KindId::None;
    case 'R': return is("Register") ? KindId::Register : KindId::None;
    case 'S':
        return is("StringReg") ? KindId::StringReg : is("String") ? KindId::String
               : is("SwissKnife") ? KindId::SwissKnife : is("SmartFeature") ? KindId::Generic : KindId::None;
    case 'T': return is("TextDesc") ? KindId::Generic : KindId::None;
    default: return KindId::None;
    }
}
} // namespace

// Only the destructor runs here; the memory belongs to the monotonic arena and is released with
// the map.
void ArenaDelete::operator()(NodeBase* n) const { n->~NodeBase(); }

// Returns the text after the first ':', so "genicam:Integer" gives "Integer", and a name without a
// colon is returned unchanged.
const char* localName(const char* name)
{
    // Element names of the schema are short; a prefix, when there is one, ends in ':'.
    for (const char* p = name; *p; ++p)
        if (*p == ':')
            return p + 1;
    return name;
}

std::unique_ptr<NodeMapImpl> NodeMapImpl::build(std::vector<char> xml, const std::string& deviceName)
{
    size_t size = xml.size();
    if (size == 0)
        GENICAM_THROW(RuntimeException, "The description is empty");
    std::unique_ptr<NodeMapImpl> map(new NodeMapImpl);
    map->m_deviceName = deviceName;
    const auto* b = reinterpret_cast<const unsigned char*>(xml.data());
    // A UTF-16 byte order mark means zero bytes are part of the text, so only UTF-8 input is cut
    // at the first zero.
    bool utf16 = size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
    // Lengths read from a camera are rounded up, so UTF-8 text ends at its first zero byte.
    if (!utf16) {
        const void* nul = std::memchr(xml.data(), 0, size);
        if (nul)
            size = static_cast<size_t>(static_cast<const char*>(nul) - xml.data());
    }
    // The bytes move into the map and are parsed in place, so the parsed names and texts stay
    // valid only as long as m_text does.
    map->m_text = std::move(xml);
    map->m_text.resize(size);
    pugi::xml_parse_result r = map->m_doc.load_buffer_inplace(map->m_text.data(), map->m_text.size(),
                                                              pugi::parse_default | pugi::parse_trim_pcdata |
                                                                  pugi::parse_embed_pcdata);
    if (!r) {
        std::string text = std::string("The description is not well-formed XML: ") + r.description() + " at offset " +
                           std::to_string(r.offset);
        GENICAM_THROW(RuntimeException, text.c_str());
    }
    pugi::xml_node root = map->m_doc.document_element();
    // The prefix is stripped before comparing, so a namespaced root element is accepted.
    if (!root || std::strcmp(localName(root.name()), "RegisterDescription") != 0)
        GENICAM_THROW(RuntimeException, "The description has no RegisterDescription root element");

    map->m_depth = 0;
    // Real descriptions spend a few hundred bytes per node; sizing up front saves rehashing.
    map->m_byName.reserve(size / 128 + 16);
    map->m_nodes.reserve(size / 128 + 16);
    map->createNodes(root, {});
    // An index loop is used because configure can append nodes (implicitPort), which would
    // invalidate iterators; appended nodes are configured in the same loop.
    for (size_t i = 0; i < map->m_nodes.size(); ++i)
        map->m_nodes[i]->configure();
    for (auto& n : map->m_nodes)
        n->linkDependencies();
    // Features are what the category tree from "Root" reaches.
    if (auto rootCat = dynamic_cast<CategoryNode*>(map->find("Root"))) {
        std::vector<NodeBase*> stack{rootCat};
        while (!stack.empty()) {
            NodeBase* n = stack.back();
            stack.pop_back();
            // The feature mark doubles as the visited mark, so a node reached through several
            // categories, or through a cycle, is expanded only once.
            if (n->IsFeature())
                continue;
            n->markFeature();
            if (auto cat = dynamic_cast<CategoryNode*>(n))
                for (NodeBase* f : cat->features())
                    stack.push_back(f);
        }
    }
    return map;
}

NodeMapImpl::~NodeMapImpl() = default;

void NodeMapImpl::createNodes(pugi::xml_node parent, pugi::xml_node)
{
    // m_depth is shared with createNode, so groups and inline nodes count toward the same limit of
    // 64 levels.
    if (++m_depth > kMaxNesting)
        GENICAM_THROW(RuntimeException, "The description nests groups or nodes too deeply");
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* tag = localName(c.name());
        if (!std::strcmp(tag, "Group")) {
            createNodes(c, {});
        } else if (!std::strcmp(tag, "StructReg")) {
            for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling())
                if (e.type() == pugi::node_element && !std::strcmp(localName(e.name()), "StructEntry"))
                    createNode(e, "StructEntry", c, {});
        } else if (kindOf(tag) != KindId::None) {
            createNode(c, tag, {}, {});
        }
    }
    --m_depth;
}

// When the insert is refused, the node goes out of scope here and its destructor runs through
// ArenaDelete.
bool NodeMapImpl::addNode(NodePtr node)
{
    // A name defined twice keeps its first definition.
    if (!m_byName.insert(node->name(), node.get()))
        return false;
    m_nodes.push_back(std::move(node));
    return true;
}

void NodeMapImpl::createNode(pugi::xml_node el, const char* tag, pugi::xml_node structReg, const std::string&)
{
    const char* name = el.attribute("Name").value();
    if (!*name) {
        std::string text = std::string("A <") + tag + "> element has no Name";
        GENICAM_THROW(RuntimeException, text.c_str());
    }
    NodeMapImpl& m = *this;
    NodePtr node;
    KindId kind = KindId::None;
    // A StructEntry is passed its kind explicitly by createNodes; every other tag is classified
    // here.
    if (!std::strcmp(tag, "StructEntry")) {
        node = make<IntRegNode>(m, el, name, structReg, IntRegNode::StructEntry);
    } else {
        kind = kindOf(tag);
        switch (kind) {
        case KindId::Category: node = make<CategoryNode>(m, el, name); break;
        case KindId::Integer: node = make<IntegerNode>(m, el, name); break;
        case KindId::IntReg: node = make<IntRegNode>(m, el, name, pugi::xml_node(), IntRegNode::IntReg); break;
        case KindId::MaskedIntReg:
            node = make<IntRegNode>(m, el, name, pugi::xml_node(), IntRegNode::MaskedIntReg);
            break;
        case KindId::Float: node = make<FloatNode>(m, el, name); break;
        case KindId::FloatReg: node = make<FloatRegNode>(m, el, name); break;
        case KindId::Converter: node = make<ConverterNode>(m, el, name); break;
        case KindId::IntConverter: node = make<IntConverterNode>(m, el, name); break;
        case KindId::SwissKnife: node = make<SwissKnifeNode>(m, el, name); break;
        case KindId::IntSwissKnife: node = make<IntSwissKnifeNode>(m, el, name); break;
        case KindId::Boolean: node = make<BooleanNode>(m, el, name); break;
        case KindId::Command: node = make<CommandNode>(m, el, name); break;
        case KindId::Enumeration: node = make<EnumerationNode>(m, el, name); break;
        case KindId::String: node = make<StringNode>(m, el, name); break;
        case KindId::StringReg: node = make<StringRegNode>(m, el, name); break;
        case KindId::Register: node = make<RawRegisterNode>(m, el, name); break;
        case KindId::Port: node = make<PortNode>(m, el, name); break;
        case KindId::Generic: node = make<GenericNode>(m, el, name); break;
        case KindId::None: return;
        }
    }
    NodeBase* self = node.get();
    // Entries are attached only when this enumeration was the name's first definition. Entries of
    // a duplicate still enter the map but belong to no enumeration.
    auto enumeration = addNode(std::move(node)) && kind == KindId::Enumeration ? static_cast<EnumerationNode*>(self) : nullptr;

    // Entries of an enumeration and nodes written inline inside another node.
    if (++m_depth > kMaxNesting)
        GENICAM_THROW(RuntimeException, "The description nests groups or nodes too deeply");
    for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* ctag = localName(c.name());
        if (!std::strcmp(ctag, "EnumEntry")) {
            const char* symbolic = c.attribute("Name").value();
            if (!*symbolic)
                GENICAM_THROW(RuntimeException, "An <EnumEntry> element has no Name");
            // The entry's map name combines both names, so "Mono8" under "PixelFormat" becomes
            // "EnumEntry_PixelFormat_Mono8", and entries of different enumerations do not collide.
            const char* entryName = m_syntheticNames.join({"EnumEntry_", name, "_", symbolic});
            auto entry = make<EnumEntryNode>(m, c, entryName, symbolic);
            auto raw = static_cast<EnumEntryNode*>(entry.get());
            if (addNode(std::move(entry)) && enumeration)  // a duplicated name keeps its first definition
                enumeration->addEntry(raw);
        } else if (kindOf(ctag) != KindId::None && c.attribute("Name")) {
            createNode(c, ctag, {}, {});
        }
    }
    --m_depth;
}

// When the name already exists, addNode keeps the earlier node, and the cast returns null if that
// node is not a port.
PortNode* NodeMapImpl::implicitPort(std::string_view name)
{
    addNode(make<PortNode>(*this, pugi::xml_node(), m_syntheticNames.join({name})));
    return dynamic_cast<PortNode*>(find(name));
}

NodeBase* NodeMapImpl::find(std::string_view name) const
{
    return m_byName.find(name);
}

NodeBase* NodeMapImpl::findRequired(std::string_view name, NodeBase& from)
{
    if (NodeBase* n = find(name))
        return n;
    from.markUnresolved(name);
    if (NodeBase* standIn = m_standInByName.find(name))
        return standIn;
    auto standIn = make<GenericNode>(*this, pugi::xml_node(), m_syntheticNames.join({name}));
    standIn->markUnresolved(name);
    NodeBase* raw = standIn.get();
    m_standIns.push_back(std::move(standIn));
    m_standInByName.insert(raw->name(), raw);
    return raw;
}

// forgetValues ends the current read, so values memoised before the change are not reused.
void NodeMapImpl::invalidateFrom(NodeBase* node, bool includeSelf)
{
    forgetValues();
    const uint32_t mark = ++m_epoch;
    // The start node is marked even when it keeps its cache, so a dependency cycle that leads back
    // to it does not drop it.
    node->visitMark() = mark;
    if (includeSelf)
        node->dropCache();
    dropDependents({node}, mark, &NodeBase::dropCache);
}

// Walks depth first with an explicit stack; each node is marked before it is pushed, so cycles
// terminate and no node is dropped twice.
void NodeMapImpl::dropDependents(std::vector<NodeBase*> stack, uint32_t mark, void (NodeBase::*drop)())
{
    while (!stack.empty()) {
        NodeBase* n = stack.back();
        stack.pop_back();
        for (NodeBase* d : n->dependents())
            if (d->visitMark() != mark) {
                d->visitMark() = mark;
                (d->*drop)();
                stack.push_back(d);
            }
    }
}

void NodeMapImpl::invalidateWithSources(NodeBase* node, const NodeBase* keep)
{
    std::vector<NodeBase*> stack{node};
    // Putting keep in seen from the start means it is never pushed, so the walk neither
    // invalidates it nor passes through it.
    std::vector<const NodeBase*> seen{node, keep};
    while (!stack.empty()) {
        NodeBase* n = stack.back();
        stack.pop_back();
        // Each call takes its own mark, so a dependent shared by several sources is dropped once
        // per source.
        invalidateFrom(n, true);
        for (NodeBase* r : n->references())
            if (std::find(seen.begin(), seen.end(), r) == seen.end()) {
                seen.push_back(r);
                stack.push_back(r);
            }
    }
}

// Walks in two phases: the full cache drop covers the selected features and what they read, then a
// lighter access-mode drop covers what reads those.
void NodeMapImpl::invalidateSelected(const std::pmr::vector<NodeBase*>& selected, const NodeBase* selector)
{
    forgetValues();
    const uint32_t mark = ++m_epoch;
    // A register the selected features read may show the newly selected channel now.
    std::vector<NodeBase*> sources;
    for (NodeBase* s : selected)
        if (s->visitMark() != mark) {
            s->visitMark() = mark;
            sources.push_back(s);
        }
    // sources grows while it is scanned by index, giving a breadth-first walk over everything the
    // selected features read; the selector is never entered, so its own cache survives its write.
    for (size_t i = 0; i < sources.size(); ++i)
        for (NodeBase* r : sources[i]->references())
            if (r != selector && r->visitMark() != mark) {
                r->visitMark() = mark;
                sources.push_back(r);
            }
    for (NodeBase* n : sources)
        n->dropCache();
    // Whatever else reads one of them may be locked or made available by a value that changed,
    // but its own bytes were read from an address worked out again on every read: a lock or an
    // address base that every register shares must not send them all to the device.
    dropDependents(std::move(sources), mark, &NodeBase::dropAccessMode);
}

void NodeMapImpl::invalidateOverlapping(const PortNode* port, int64_t address, int64_t length, const RegisterCore* except)
{
    // Every register is checked against the written range, except the one that did the write.
    for (RegisterCore* r : m_registers)
        if (r != except && r->overlaps(port, address, length))
            invalidateFrom(r->owner(), true);
}

void NodeMapImpl::GetNodes(GenApi::NodeList_t& nodes) const
{
    nodes.clear();
    nodes.reserve(m_nodes.size());
    for (const auto& n : m_nodes)
        nodes.push_back(n.get());
}

GenApi::INode* NodeMapImpl::GetNode(const GenICam::gcstring& name) const { return find(name.str()); }

void NodeMapImpl::InvalidateNodes() const
{
    GenApi::AutoLock lock(m_lock);
    const_cast<NodeMapImpl*>(this)->forgetValues();
    for (const auto& n : m_nodes)
        n->dropCache();
}

bool NodeMapImpl::Connect(GenApi::IPort* port, const GenICam::gcstring& portName) const
{
    GenApi::AutoLock lock(m_lock);
    auto p = dynamic_cast<PortNode*>(find(portName.str()));
    if (!p)
        return false;
    p->connect(port);
    // Cached values and access modes may have come from the port's previous connection, so every
    // node's cache is dropped.
    InvalidateNodes();
    return true;
}

bool NodeMapImpl::Connect(GenApi::IPort* port) const
{
    GenApi::AutoLock lock(m_lock);
    // The port named "Device" is preferred. Otherwise only the first port in creation order is
    // tried, and its result is returned.
    if (Connect(port, "Device"))
        return true;
    for (const auto& n : m_nodes)
        if (auto p = dynamic_cast<PortNode*>(n.get()))
            return Connect(port, p->name());
    return false;
}

void NodeMapImpl::Poll(int64_t elapsed)
{
    GenApi::AutoLock lock(m_lock);
    // Each register receives the same elapsed time and handles its own polling.
    for (RegisterCore* r : m_registers)
        r->poll(elapsed);
}

} // namespace lmgenapi
