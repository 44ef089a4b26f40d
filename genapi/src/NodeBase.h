// Common ground of every node: identity, metadata read from its XML element, access mode with
// pIsImplemented/pIsAvailable/pIsLocked/ImposedAccessMode, dependencies for cache invalidation and
// the internal value protocol that nodes use to read and write each other.
#pragma once

#include "Formula.h"
#include "NodeMapImpl.h"

#include <GenApi/Interfaces.h>

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <memory_resource>
#include <vector>

namespace lmgenapi {

using namespace GenApi_3_0;
using GenICam::gcstring;

// Lists of nodes made while loading live in the map's arena with the nodes themselves.
using NodeList = std::pmr::vector<NodeBase*>;

// Deeper chains of references are refused, so that evaluating them cannot exhaust the stack.
constexpr int kMaxReferenceDepth = 256;

// A number given either inline or through another node (Min/pMin, Value/pValue, ...).
struct NumRef {
    FValue constant;
    NodeBase* node = nullptr;
    bool present = false;
};

class NodeBase : public virtual INode, public virtual ISelector {
public:
    NodeBase(NodeMapImpl& map, pugi::xml_node el, const char* name, pugi::xml_node structReg = {});
    ~NodeBase() override;

    // Second pass: reads the element's children, resolving references to other nodes.
    void configure();
    // Third pass: records this node as a dependent of every node it reads.
    void linkDependencies();

    // IBase / INode
    EAccessMode GetAccessMode() const override;
    gcstring GetName(bool FullQualified = false) const override;
    ENameSpace GetNameSpace() const override;
    EVisibility GetVisibility() const override;
    void InvalidateNode() override;
    bool IsCachable() const override;
    bool IsAccessModeCacheable() const override;
    ECachingMode GetCachingMode() const override;
    int64_t GetPollingTime() const override { return m_pollingTime; }
    gcstring GetToolTip() const override;
    gcstring GetDescription() const override;
    gcstring GetDisplayName() const override;
    gcstring GetDeviceName() const override;
    void GetChildren(NodeList_t& Children, ELinkType LinkType = ctReadingChildren) const override;
    void GetParents(NodeList_t& Parents) const override;
    INodeMap* GetNodeMap() const override { return &m_map; }
    gcstring GetEventID() const override;
    bool IsStreamable() const override { return m_streamable; }
    void GetPropertyNames(gcstring_vector& PropertyNames) const override;
    bool GetProperty(const gcstring& PropertyName, gcstring& ValueStr, gcstring& AttributeStr) override;
    void ImposeAccessMode(EAccessMode ImposedAccessMode) override;
    void ImposeVisibility(EVisibility ImposedVisibility) override;
    bool IsDeprecated() const override { return false; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBase; }
    bool IsFeature() const override { return m_isFeature; }
    // ISelector
    bool IsSelector() const override { return !m_selected.empty(); }
    void GetSelectedFeatures(FeatureList_t& list) const override;
    void GetSelectingFeatures(FeatureList_t& list) const override;

    // Internal value protocol (the map lock is held by the caller).
    int64_t readInt(bool verify = false, bool ignoreCache = false);
    double readFloat(bool verify = false, bool ignoreCache = false);
    void writeInt(int64_t v, bool verify);
    void writeFloat(double v, bool verify);
    FValue readValue(bool ignoreCache = false);  // integer or float, as the node holds it
    virtual bool holdsFloat() const { return false; }
    virtual int64_t minInt() { return INT64_MIN; }
    virtual int64_t maxInt() { return INT64_MAX; }
    virtual double minFloat() { return static_cast<double>(minInt()); }
    virtual double maxFloat() { return static_cast<double>(maxInt()); }

    // Cache handling.
    virtual void dropCache() { m_accessValid = false; }
    void dropAccessMode() { m_accessValid = false; }  // the value's cache, if any, stays
    bool isVolatile();  // its value may change without any write through this map
    uint32_t& visitMark() { return m_visit; }
    const NodeList& dependents() const { return m_dependents; }
    void addDependent(NodeBase* n);
    void markFeature() { m_isFeature = true; }
    void addSelecting(NodeBase* n) { m_selecting.push_back(n); }
    const NodeList& selected() const { return m_selected; }
    const NodeList& references() const { return m_references; }
    const char* name() const { return m_name; }
    NodeMapImpl& map() const { return m_map; }
    pugi::xml_node element() const { return m_el; }
    void markUnresolved(std::string_view missing);
    void requireReadable() const;
    void requireWritable() const;

    // Nodes whose value or access this node reads.
    void addReference(NodeBase* n);
    NodeBase* ref(pugi::xml_node el);     // the node named by the element's text
    void readNum(NumRef& r, pugi::xml_node el, bool isRef);
    FValue numValue(const NumRef& r);
    // Called after this node was written: its dependents' caches are out of date, and so is all
    // that the features it selects are computed from (a register of theirs may show another
    // channel now), but not the registers of other features that share a node with those.
    void changed();
    [[noreturn]] void throwBad(const char* what) const;
    virtual void verifyInt(int64_t) {}
    virtual void verifyFloat(double) {}

protected:
    // Per kind: handle one child element; false when the element is not the kind's.
    virtual bool configureElement(const char* tag, pugi::xml_node el);
    virtual void finishConfigure() {}
    // Per kind: the mode before pIsImplemented and friends are applied.
    virtual EAccessMode baseAccessMode() const { return RO; }
    virtual int64_t getInt(bool verify, bool ignoreCache);
    virtual double getFloat(bool verify, bool ignoreCache) { return static_cast<double>(getInt(verify, ignoreCache)); }
    virtual void setInt(int64_t v, bool verify);
    virtual void setFloat(double v, bool verify) { setInt(saturatingRound(v), verify); }
    virtual bool ownVolatile() { return false; }

    NodeMapImpl& m_map;
    pugi::xml_node m_el;
    pugi::xml_node m_structReg;
    const char* m_name;
    NodeList m_references;
    NodeList m_dependents;
    NodeList m_invalidators;
    NodeList m_selected;
    NodeList m_selecting;
    NodeBase* m_pIsImplemented = nullptr;
    NodeBase* m_pIsAvailable = nullptr;
    NodeBase* m_pIsLocked = nullptr;
    EAccessMode m_imposed = RW;
    EVisibility m_visibility = Beginner;
    bool m_visibilitySet = false;
    ECachingMode m_caching = WriteThrough;
    int64_t m_pollingTime = -1;
    bool m_streamable = false;
    bool m_isFeature = false;
    mutable EAccessMode m_access = _UndefinedAccesMode;
    mutable bool m_accessValid = false;
    mutable bool m_accessBusy = false;
    int8_t m_volatile = -1;  // -1 unknown
    mutable int8_t m_accessCacheable = -1;
    bool m_busy = false;
    std::string m_unresolved;  // the first reference that names no node
    uint32_t m_visit = 0;
    // The value worked out in the read m_memoEpoch names; m_memoFresh: past the register caches.
    uint64_t m_memoEpoch = 0;
    FValue m_memo;
    bool m_memoFresh = false;

private:
    FValue evaluateOnce(bool ignoreCache);
    void requireAccess(bool write) const;

    friend class EvalGuard;
};

// Marks a node as under evaluation: a node met again on the same chain is a reference cycle, and a
// chain deeper than the limit is refused before it exhausts the stack. The outermost one begins a
// new read (NodeMapImpl::readEpoch).
class EvalGuard {
public:
    explicit EvalGuard(NodeBase& n);
    ~EvalGuard();
    EvalGuard(const EvalGuard&) = delete;
    EvalGuard& operator=(const EvalGuard&) = delete;

private:
    NodeBase& m_node;
};

// The nodes of the list that have a value, as the features a caller sees.
void featuresOf(const NodeList& nodes, FeatureList_t& list);
EAccessMode combineAccess(EAccessMode a, EAccessMode b);
EAccessMode parseAccessMode(const char* text);
int64_t parseInt(const char* text, bool* ok = nullptr);
double parseFloat(const char* text, bool* ok = nullptr);
std::string formatFloat(double v);

} // namespace lmgenapi
