/*
 * Holds the behaviour every node shares: common XML settings, records of references, dependents,
 * invalidators and selection links, the computed access mode, and guarded reads and writes.
 * configure() feeds each child element to configureElement, StructReg children first, then calls
 * finishConfigure. linkDependencies later turns each node's references into dependent links on the
 * nodes it names. Each read and write passes through EvalGuard, which refuses cycles and deep
 * nesting and starts a fresh memo pass on the outermost read. The access mode and volatility
 * recurse through references, use a depth counter on the map, and are cached only once known to be
 * stable.
 */
#include "NodeBase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace lmgenapi {

namespace {
// Property names every node answers, present or not, so that callers can tell "empty" from "unknown".
const char* const kKnownProperties[] = {
    "Name", "NameSpace", "ToolTip", "Description", "DisplayName", "Visibility", "pInvalidator", "pValue",
    "Value", "pMin", "Min", "pMax", "Max", "pInc", "Inc", "pIsImplemented", "pIsAvailable", "pIsLocked",
    "AccessMode", "ImposedAccessMode", "Streamable", "Cachable", "PollingTime", "Representation", "Unit",
    "pAddress", "Address", "Length", "pLength", "pPort", "Endianess", "Sign", "LSB", "MSB", "Bit",
    "pIndex", "pVariable", "Formula", "FormulaTo", "FormulaFrom", "OnValue", "OffValue", "CommandValue",
    "pCommandValue", "pSelected", "pFeature", "EventID", "pValueCopy", "ChunkID"};

// A linear scan, since the list is short and fixed.
bool isKnownProperty(const char* name)
{
    for (const char* k : kKnownProperties)
        if (std::strcmp(k, name) == 0)
            return true;
    return false;
}
} // namespace

// The rules go by precedence: a cycle beats NI, NI beats NA or undefined, and otherwise the rights
// of both are intersected. RW with RO gives RO. RO with WO gives NA, since neither right is held
// by both.
EAccessMode combineAccess(EAccessMode a, EAccessMode b)
{
    if (a == _CycleDetectAccesMode || b == _CycleDetectAccesMode)
        return _CycleDetectAccesMode;
    if (a == NI || b == NI)
        return NI;
    if (a == NA || b == NA || a == _UndefinedAccesMode || b == _UndefinedAccesMode)
        return NA;
    bool r = IsReadable(a) && IsReadable(b);
    bool w = IsWritable(a) && IsWritable(b);
    return r && w ? RW : r ? RO : w ? WO : NA;
}

// Unrecognised text falls back to RO.
EAccessMode parseAccessMode(const char* t)
{
    if (!std::strcmp(t, "RW"))
        return RW;
    if (!std::strcmp(t, "RO") || !std::strcmp(t, "R"))
        return RO;
    if (!std::strcmp(t, "WO") || !std::strcmp(t, "W"))
        return WO;
    if (!std::strcmp(t, "NA"))
        return NA;
    if (!std::strcmp(t, "NI"))
        return NI;
    return RO;
}

// Skips leading whitespace and reads a sign. It then parses 0x hex or decimal into a uint64 and
// allows trailing whitespace. Negation is done in two's complement, so "-9223372036854775808"
// gives INT64_MIN and "0xFFFFFFFFFFFFFFFF" gives -1.
int64_t parseInt(const char* text, bool* ok)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    bool neg = false;
    const char* p = text;
    if (*p == '-' || *p == '+')
        neg = *p++ == '-';
    uint64_t v = 0;
    std::from_chars_result r{};
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        r = std::from_chars(p + 2, p + std::strlen(p), v, 16);
    else
        r = std::from_chars(p, p + std::strlen(p), v, 10);
    bool good = r.ec == std::errc() && r.ptr != p;
    if (good) {
        const char* rest = r.ptr;
        while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r')
            ++rest;
        good = *rest == '\0';
    }
    // The strtod fallback also covers decimal overflow: "99999999999999999999" saturates to
    // INT64_MAX, and "2.6" gives 3. Unlike the integer path, it accepts no trailing whitespace.
    if (!good) {
        // A float written where an integer is expected still counts.
        char* end = nullptr;
        double d = std::strtod(text, &end);
        if (end != text && end && *end == '\0') {
            if (ok)
                *ok = true;
            return saturatingRound(d);
        }
    }
    // If every parse fails, v was never assigned, so the result is 0 and *ok is false.
    if (ok)
        *ok = good;
    uint64_t u = neg ? (~v + 1) : v;
    return static_cast<int64_t>(u);
}

double parseFloat(const char* text, bool* ok)
{
    char* end = nullptr;
    double d = std::strtod(text, &end);
    // Leading whitespace is skipped by strtod itself; trailing whitespace is skipped here before
    // the end-of-text test.
    bool good = end != text;
    if (good)
        while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
            ++end;
    if (ok)
        *ok = good && *end == '\0';
    return d;
}

std::string formatFloat(double v)
{
    char buf[64];
    // to_chars without a precision writes the shortest text that reads back as the same double.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// NameIndex calls this to compare a stored node's name against a lookup key.
const char* nodeName(const NodeBase* n) { return n->name(); }

// The link lists draw their storage from the map's arena.
NodeBase::NodeBase(NodeMapImpl& map, pugi::xml_node el, const char* name, pugi::xml_node structReg)
    : m_map(map), m_el(el), m_structReg(structReg), m_name(name), m_references(map.arena()),
      m_dependents(map.arena()), m_invalidators(map.arena()), m_selected(map.arena()), m_selecting(map.arena())
{
}

NodeBase::~NodeBase() = default;

[[noreturn]] void NodeBase::throwBad(const char* what) const
{
    std::string text = std::string("Node '") + m_name + "': " + what;
    GENICAM_THROW(RuntimeException, text.c_str());
}

// Resolves the element's text as a node name through findRequired and records the result as a
// reference.
NodeBase* NodeBase::ref(pugi::xml_node el)
{
    NodeBase* n = m_map.findRequired(el.text().get(), *this);
    addReference(n);
    return n;
}

void NodeBase::addReference(NodeBase* n)
{
    // Null and self references are dropped, so a node naming itself gets no dependency edge.
    // Duplicates are kept.
    if (!n || n == this)
        return;
    if (m_references.empty())
        m_references.reserve(4);  // typical nodes name a handful of others
    m_references.push_back(n);
}

void NodeBase::addDependent(NodeBase* n)
{
    // Dependents are deduplicated with a linear scan, because linkDependencies can offer the same
    // node through several references.
    for (NodeBase* d : m_dependents)
        if (d == n)
            return;
    if (m_dependents.empty())
        m_dependents.reserve(4);
    m_dependents.push_back(n);
}

void NodeBase::readNum(NumRef& r, pugi::xml_node el, bool isRef)
{
    r.present = true;
    if (isRef) {
        r.node = ref(el);
    } else {
        const char* t = el.text().get();
        bool ok = false;
        // A value counts as float only if it contains '.', 'e' or 'E' and no 0x prefix. The prefix
        // test matters because a hex value such as "0x1E" contains an E.
        if (std::strpbrk(t, ".eE") && !std::strstr(t, "0x") && !std::strstr(t, "0X"))
            r.constant = FValue::ofFloat(parseFloat(t, &ok));
        else
            r.constant = FValue::ofInt(parseInt(t, &ok));
        if (!ok) {
            std::string what = std::string("bad number '") + t + "' in <" + localName(el.name()) + ">";
            throwBad(what.c_str());
        }
    }
}

FValue NodeBase::numValue(const NumRef& r)
{
    // A referenced node is read through readValue, so the read is guarded against cycles and
    // memoised.
    if (r.node)
        return r.node->readValue();
    return r.constant;
}

// Because the node's own elements are applied after the StructReg's, they override them. Nested
// StructEntry elements are skipped, because they configure other nodes.
void NodeBase::configure()
{
    // A StructEntry takes the register's settings from its StructReg first and may override them.
    if (m_structReg)
        for (pugi::xml_node c = m_structReg.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && std::strcmp(localName(c.name()), "StructEntry") != 0)
                configureElement(localName(c.name()), c);
    for (pugi::xml_node c = m_el.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            configureElement(localName(c.name()), c);
    finishConfigure();
}

// Returns true when the tag was handled, so that subclasses can try their own tags first and fall
// back here. Switching on the first letter saves most strcmp calls.
bool NodeBase::configureElement(const char* tag, pugi::xml_node el)
{
    const char* text = el.text().get();
    switch (tag[0]) {
    case 'p':
        if (!std::strcmp(tag, "pIsImplemented"))
            m_pIsImplemented = ref(el);
        else if (!std::strcmp(tag, "pIsAvailable"))
            m_pIsAvailable = ref(el);
        else if (!std::strcmp(tag, "pIsLocked"))
            m_pIsLocked = ref(el);
        else if (!std::strcmp(tag, "pInvalidator")) {
            // pInvalidator and pSelected use find rather than ref. An unknown name is skipped
            // without error, and these links never enter m_references.
            if (NodeBase* n = m_map.find(text))
                m_invalidators.push_back(n);
        } else if (!std::strcmp(tag, "pSelected")) {
            if (NodeBase* n = m_map.find(text)) {
                m_selected.push_back(n);
                // The link is recorded on both sides, so each end can list the other.
                n->addSelecting(this);
            }
        } else
            return false;
        return true;
    case 'I':
        if (!std::strcmp(tag, "ImposedAccessMode")) {
            m_imposed = parseAccessMode(text);
            return true;
        }
        return false;
    case 'V':
        if (!std::strcmp(tag, "Visibility")) {
            m_visibilitySet = true;
            // Unrecognised Visibility text means Beginner; unrecognised Cachable text means
            // WriteThrough.
            m_visibility = !std::strcmp(text, "Expert") ? Expert
                           : !std::strcmp(text, "Guru") ? Guru
                           : !std::strcmp(text, "Invisible") ? Invisible
                                                              : Beginner;
            return true;
        }
        return false;
    case 'S':
        if (!std::strcmp(tag, "Streamable")) {
            m_streamable = !std::strcmp(text, "Yes");
            return true;
        }
        return false;
    case 'C':
        if (!std::strcmp(tag, "Cachable")) {
            m_caching = !std::strcmp(text, "NoCache") ? NoCache
                        : !std::strcmp(text, "WriteAround") ? WriteAround
                                                             : WriteThrough;
            return true;
        }
        return false;
    case 'P':
        if (!std::strcmp(tag, "PollingTime")) {
            m_pollingTime = parseInt(text);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void NodeBase::linkDependencies()
{
    // The edges are inverted here: each node this one references, and each invalidator, gets this
    // node as a dependent. A selector gets its selected features, so invalidating the selector
    // reaches them.
    for (NodeBase* r : m_references)
        r->addDependent(this);
    for (NodeBase* i : m_invalidators)
        i->addDependent(this);
    // Writing a selector changes what its selected features show.
    for (NodeBase* s : m_selected)
        addDependent(s);
}

EAccessMode NodeBase::GetAccessMode() const
{
    AutoLock lock(m_map.GetLock());
    // The order of steps decides the result. A cached mode is returned first, then an unresolved
    // reference gives NI, then re-entry during this computation gives the cycle marker.
    if (m_accessValid)
        return m_access;
    if (!m_unresolved.empty())
        return NI;
    if (m_accessBusy)
        return _CycleDetectAccesMode;
    // The guard clears the flag on every exit, thrown exceptions included.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_accessBusy);
    // The counter is raised before the check. On overflow it is lowered by hand because the Depth
    // guard does not exist yet. nestingLimitHit lets requireAccess explain the failure.
    if (++m_map.depth() > kMaxReferenceDepth) {
        --m_map.depth();
        m_map.nestingLimitHit() = true;
        return _CycleDetectAccesMode;
    }
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{m_map.depth()};

    EAccessMode mode = NI;
    // A condition node that is not readable counts as "no". Its own cycle marker propagates upward
    // as -1.
    auto test = [&](NodeBase* n, bool wantNonZero) -> int {  // 1 yes, 0 no, -1 cannot tell
        EAccessMode m = n->GetAccessMode();
        if (m == _CycleDetectAccesMode)
            return -1;
        if (!IsReadable(m))
            return 0;
        return (n->readInt() != 0) == wantNonZero ? 1 : 0;
    };
    // pIsImplemented false gives NI and pIsAvailable false gives NA. Otherwise the base mode is
    // narrowed by the lock and then by the imposed mode. For example, base RW with the lock set
    // and imposed RW gives RO, because combineAccess(RW, RO) is RO and combineAccess(RO, RW) stays
    // RO. A locked WO node becomes NA.
    int implemented = m_pIsImplemented ? test(m_pIsImplemented, true) : 1;
    if (implemented < 0)
        mode = _CycleDetectAccesMode;
    else if (implemented == 0)
        mode = NI;
    else {
        int available = m_pIsAvailable ? test(m_pIsAvailable, true) : 1;
        if (available < 0)
            mode = _CycleDetectAccesMode;
        else if (available == 0)
            mode = NA;
        else {
            mode = baseAccessMode();
            if (mode != _CycleDetectAccesMode && m_pIsLocked) {
                int locked = test(m_pIsLocked, true);
                if (locked < 0)
                    mode = _CycleDetectAccesMode;
                else if (locked == 1)
                    mode = combineAccess(mode, RO);
            }
            if (mode != _CycleDetectAccesMode && mode != NI)
                mode = combineAccess(mode, m_imposed);
        }
    }
    // A cycle result is never stored, so a later call computes again.
    if (mode != _CycleDetectAccesMode && IsAccessModeCacheable()) {
        m_access = mode;
        m_accessValid = true;
    }
    return mode;
}

bool NodeBase::IsAccessModeCacheable() const
{
    AutoLock lock(m_map.GetLock());  // worked out on first use
    // The value is three-state: -1 means not yet known. It is set to 0 before recursing, so a
    // reference cycle back to this node sees "not cacheable" and the recursion stops.
    if (m_accessCacheable >= 0)
        return m_accessCacheable != 0;
    m_accessCacheable = 0;  // a cycle is never cached
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(m_map.depth());
    bool cacheable = m_map.depth() < kMaxReferenceDepth;
    // A volatile condition node can change the mode at any time, so no cached mode would stay
    // correct.
    for (NodeBase* n : {m_pIsImplemented, m_pIsAvailable, m_pIsLocked})
        if (n && n->isVolatile())
            cacheable = false;
    // The mode of a node built on others follows theirs, so it is only as stable as they are.
    for (size_t i = 0; cacheable && i < m_references.size(); ++i)
        if (!m_references[i]->IsAccessModeCacheable())
            cacheable = false;
    m_accessCacheable = cacheable ? 1 : 0;
    return cacheable;
}

bool NodeBase::isVolatile()
{
    if (m_volatile >= 0)
        return m_volatile != 0;
    // The same pattern as above: the provisional 1 ends recursion through cycles, and the result
    // is kept for good. Reaching the depth limit also counts as volatile.
    m_volatile = 1;  // a cycle counts as volatile
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(m_map.depth());
    bool v = m_map.depth() >= kMaxReferenceDepth || ownVolatile();
    for (size_t i = 0; !v && i < m_references.size(); ++i)
        if (m_references[i]->isVolatile())
            v = true;
    m_volatile = v ? 1 : 0;
    return v;
}

void NodeBase::markUnresolved(std::string_view missing)
{
    // Only the first missing name is kept; it is the one the access error reports.
    if (m_unresolved.empty())
        m_unresolved = std::string(missing);
}

void NodeBase::requireReadable() const { requireAccess(false); }

void NodeBase::requireWritable() const { requireAccess(true); }

void NodeBase::requireAccess(bool write) const
{
    // The flag is reset before GetAccessMode, so the error text describes only this check. A
    // cached mode leaves the flag false.
    bool& nestedTooDeeply = m_map.nestingLimitHit();
    nestedTooDeeply = false;
    EAccessMode mode = GetAccessMode();
    if (write ? IsWritable(mode) : IsReadable(mode))
        return;
    std::string text = std::string("Node '") + m_name + "' is not " + (write ? "writable" : "readable");
    // Messages are chosen in priority order: the unknown reference first, then nesting depth, then
    // the plain "not readable/writable".
    if (!m_unresolved.empty())
        text = std::string("Node '") + m_name + "' refers to the unknown node '" + m_unresolved + "'";
    else if (mode == _CycleDetectAccesMode && nestedTooDeeply)
        text += ": its references nest deeper than " + std::to_string(kMaxReferenceDepth) + " levels";
    GENICAM_THROW(AccessException, text.c_str());
}

EvalGuard::EvalGuard(NodeBase& n) : m_node(n)
{
    // Both checks throw before any state changes. That matters because the destructor does not run
    // when a constructor throws, and the counters stay consistent.
    if (n.m_busy) {
        std::string text = std::string("Reference cycle through node '") + n.m_name + "'";
        GENICAM_THROW(LogicalErrorException, text.c_str());
    }
    if (n.m_map.depth() >= kMaxReferenceDepth) {
        std::string text = std::string("References nested too deeply at node '") + n.m_name + "'";
        GENICAM_THROW(LogicalErrorException, text.c_str());
    }
    n.m_busy = true;
    ++n.m_map.depth();
    // The first guard of an outermost operation clears the memoised values, starting a new read.
    if (n.m_map.evaluations()++ == 0)
        n.m_map.forgetValues();  // a new read
}

EvalGuard::~EvalGuard()
{
    m_node.m_busy = false;
    --m_node.m_map.depth();
    --m_node.m_map.evaluations();
}

// Once per read: without this, a node that two others read is evaluated once per path, which
// doubles with every level of shared sub-formulas. A value read with verification is not kept.
FValue NodeBase::evaluateOnce(bool ignoreCache)
{
    auto evaluate = [&] {
        return holdsFloat() ? FValue::ofFloat(getFloat(false, ignoreCache)) : FValue::ofInt(getInt(false, ignoreCache));
    };
    // The outermost node never uses the memo.
    if (m_map.evaluations() == 1)  // the node the read began with: met again only in a cycle, which is refused
        return evaluate();
    const uint64_t read = m_map.readEpoch();
    // A memo is reused within the same read epoch, unless it was taken without ignoreCache and the
    // caller now asks for it. A value cached from a normal read therefore cannot satisfy a later
    // ignoreCache request, but the reverse can.
    if (m_memoEpoch == read && (m_memoFresh || !ignoreCache))
        return m_memo;
    FValue v = evaluate();
    if (m_map.readEpoch() == read) {  // nothing was written meanwhile
        m_memo = v;
        m_memoEpoch = read;
        m_memoFresh = ignoreCache;
    }
    return v;
}

int64_t NodeBase::readInt(bool verify, bool ignoreCache)
{
    EvalGuard g(*this);
    // With verify, getInt is called directly and the memo is skipped. Without it, a float value is
    // rounded to the nearest integer.
    return verify ? getInt(true, ignoreCache) : evaluateOnce(ignoreCache).asRoundedInt();
}

double NodeBase::readFloat(bool verify, bool ignoreCache)
{
    EvalGuard g(*this);
    return verify ? getFloat(true, ignoreCache) : evaluateOnce(ignoreCache).asFloat();
}

FValue NodeBase::readValue(bool ignoreCache)
{
    EvalGuard g(*this);
    return evaluateOnce(ignoreCache);
}

void NodeBase::writeInt(int64_t v, bool verify)
{
    // Access and value are checked before anything is written, so a refused write leaves the node
    // untouched.
    if (verify) {
        requireWritable();
        verifyInt(v);
    }
    {
        EvalGuard g(*this);
        setInt(v, verify);
    }
    // changed() runs after the guard is released, so invalidation happens outside the evaluation
    // count and this node is no longer marked busy.
    changed();
}

void NodeBase::writeFloat(double v, bool verify)
{
    if (verify) {
        requireWritable();
        verifyFloat(v);
    }
    {
        EvalGuard g(*this);
        setFloat(v, verify);
    }
    changed();
}

// Node kinds without an integer value inherit this and throw LogicalErrorException; the default
// setInt below throws AccessException instead.
int64_t NodeBase::getInt(bool, bool)
{
    std::string text = std::string("Node '") + m_name + "' has no integer value";
    GENICAM_THROW(LogicalErrorException, text.c_str());
}

void NodeBase::setInt(int64_t, bool)
{
    std::string text = std::string("Node '") + m_name + "' cannot be written";
    GENICAM_THROW(AccessException, text.c_str());
}

void NodeBase::changed()
{
    // Dependents are invalidated first, then the features this node selects.
    m_map.invalidateFrom(this, false);
    if (!m_selected.empty())
        m_map.invalidateSelected(m_selected, this);
}

// The node is read from the device again, and so is everything it is computed from.
void NodeBase::InvalidateNode()
{
    AutoLock lock(m_map.GetLock());
    m_map.invalidateWithSources(this, nullptr);
}

gcstring NodeBase::GetName(bool FullQualified) const
{
    // "Gain" becomes "Device::Gain" when qualified.
    return FullQualified ? gcstring(std::string("Device::") + m_name) : gcstring(m_name);
}

ENameSpace NodeBase::GetNameSpace() const
{
    // A missing NameSpace attribute means Custom.
    return std::strcmp(m_el.attribute("NameSpace").as_string("Custom"), "Standard") == 0 ? Standard : Custom;
}

EVisibility NodeBase::GetVisibility() const { return m_visibility; }

void NodeBase::ImposeVisibility(EVisibility v)
{
    AutoLock lock(m_map.GetLock());
    // Visibility can only move to a larger enum value, so imposing Beginner on an Expert node
    // leaves it Expert.
    if (v > m_visibility)
        m_visibility = v;
}

void NodeBase::ImposeAccessMode(EAccessMode m)
{
    AutoLock lock(m_map.GetLock());
    // Impositions build up through combineAccess, so each one can only narrow the mode further.
    m_imposed = combineAccess(m_imposed, m);
    m_map.invalidateFrom(this, true);
}

bool NodeBase::IsCachable() const { return m_caching != NoCache; }
ECachingMode NodeBase::GetCachingMode() const { return m_caching; }

gcstring NodeBase::GetToolTip() const { return m_el.child("ToolTip").text().get(); }
gcstring NodeBase::GetDescription() const { return m_el.child("Description").text().get(); }

gcstring NodeBase::GetDisplayName() const
{
    pugi::xml_node d = m_el.child("DisplayName");
    return d ? d.text().get() : m_name;
}

gcstring NodeBase::GetDeviceName() const { return m_map.GetDeviceName(); }
gcstring NodeBase::GetEventID() const { return m_el.child("EventID").text().get(); }

void NodeBase::GetChildren(NodeList_t& children, ELinkType type) const
{
    children.clear();
    switch (type) {
    // Reading, writing and value children all report the same reference list; link types not
    // listed here give an empty list.
    case ctReadingChildren:
    case ctWritingChildren:
    case ctValueChildren:
        for (NodeBase* r : m_references)
            children.push_back(r);
        break;
    case ctInvalidatingChildren:
        for (NodeBase* r : m_invalidators)
            children.push_back(r);
        break;
    case ctDependingNodes:
        for (NodeBase* d : m_dependents)
            children.push_back(d);
        break;
    default:
        break;
    }
}

void NodeBase::GetParents(NodeList_t& parents) const
{
    parents.clear();
    for (NodeBase* d : m_dependents)
        parents.push_back(d);
}

void featuresOf(const NodeList& nodes, FeatureList_t& list)
{
    list.clear();
    for (NodeBase* n : nodes)
        if (auto v = dynamic_cast<IValue*>(n))
            list.push_back(v);
}

void NodeBase::GetSelectedFeatures(FeatureList_t& list) const { featuresOf(m_selected, list); }

void NodeBase::GetSelectingFeatures(FeatureList_t& list) const { featuresOf(m_selecting, list); }

void NodeBase::GetPropertyNames(gcstring_vector& names) const
{
    names.clear();
    names.push_back("Name");
    for (pugi::xml_node c = m_el.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !c.find_child([](pugi::xml_node x) { return x.type() == pugi::node_element; })) {
            gcstring n = localName(c.name());
            bool seen = false;
            for (const gcstring& s : names)
                seen = seen || s == n;
            if (!seen)
                names.push_back(n);
        }
}

bool NodeBase::GetProperty(const gcstring& property, gcstring& value, gcstring& attribute)
{
    value.clear();
    attribute.clear();
    // Name and NameSpace are worked out; the other properties come from the XML.
    if (property == "Name") {
        value = m_name;
        return true;
    }
    if (property == "NameSpace") {
        value = GetNameSpace() == Standard ? "Standard" : "Custom";
        return true;
    }
    bool found = false;
    auto collect = [&](pugi::xml_node parent) {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && property == localName(c.name())) {
                if (found)
                    value += "\t";
                value += c.text().get();
                for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                    if (!attribute.empty())
                        attribute += "\t";
                    attribute += a.name();
                    attribute += "=";
                    attribute += a.value();
                }
                found = true;
            }
    };
    // StructReg values come before the node's own. Repeated elements join with tabs in both value
    // and attribute, and each attribute is written as "name=value".
    if (m_structReg)
        collect(m_structReg);
    collect(m_el);
    // A known property returns true even when absent, so an empty value means "not set" rather
    // than "unknown".
    return found || isKnownProperty(property.c_str());
}

} // namespace lmgenapi
