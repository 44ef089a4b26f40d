// The abstract node-map interfaces that callers program against.
#pragma once

#include <GenApi/Synch.h>
#include <GenApi/Types.h>

namespace GenApi_3_0 {

// These forward declarations let the typedefs and interfaces below refer to one another before
// they are defined.
struct INode;
struct IValue;
struct IEnumEntry;
struct INodeMap;

// These are plain std::vector aliases despite the "autovector" names; nothing in this header says
// who owns the pointers they hold.
typedef std::vector<INode*> NodeList_t;
typedef std::vector<IValue*> FeatureList_t;
typedef gcstring_vector StringList_t;
typedef std::vector<int64_t> int64_autovector_t;
typedef std::vector<double> double_autovector_t;

// Every interface derives from IBase virtually, so a class that implements several of them, such
// as IInteger and ISelector, has one shared GetAccessMode.
struct LM_GENAPI_API IBase {
    virtual EAccessMode GetAccessMode() const = 0;
    virtual ~IBase() {}
};

// A device register space reached by the node map.
struct LM_GENAPI_API IPort : virtual public IBase {
    // Address and length are signed 64-bit. The fuzz port, for example, fills the buffer only when
    // the length is between 1 and 1<<20.
    virtual void Read(void* pBuffer, int64_t Address, int64_t Length) = 0;
    virtual void Write(const void* pBuffer, int64_t Address, int64_t Length) = 0;
};

struct LM_GENAPI_API INode : virtual public IBase {
    // Defaults to the short name; pass true for the fully qualified form.
    virtual gcstring GetName(bool FullQualified = false) const = 0;
    virtual ENameSpace GetNameSpace() const = 0;
    virtual EVisibility GetVisibility() const = 0;
    virtual void InvalidateNode() = 0;
    virtual bool IsCachable() const = 0;
    virtual bool IsAccessModeCacheable() const = 0;
    virtual ECachingMode GetCachingMode() const = 0;
    virtual int64_t GetPollingTime() const = 0;
    virtual gcstring GetToolTip() const = 0;
    virtual gcstring GetDescription() const = 0;
    virtual gcstring GetDisplayName() const = 0;
    virtual gcstring GetDeviceName() const = 0;
    // Without a link type, only the reading children are listed.
    virtual void GetChildren(NodeList_t& Children, ELinkType LinkType = ctReadingChildren) const = 0;
    virtual void GetParents(NodeList_t& Parents) const = 0;
    virtual INodeMap* GetNodeMap() const = 0;
    virtual gcstring GetEventID() const = 0;
    virtual bool IsStreamable() const = 0;
    virtual void GetPropertyNames(gcstring_vector& PropertyNames) const = 0;
    // Returns a bool and writes the result through the two out strings; XmlLoaderFuzz uses it to
    // query "pInvalidator".
    virtual bool GetProperty(const gcstring& PropertyName, gcstring& ValueStr, gcstring& AttributeStr) = 0;
    virtual void ImposeAccessMode(EAccessMode ImposedAccessMode) = 0;
    virtual void ImposeVisibility(EVisibility ImposedVisibility) = 0;
    virtual bool IsDeprecated() const = 0;
    virtual EInterfaceType GetPrincipalInterfaceType() const = 0;
    virtual bool IsFeature() const = 0;
};

// A feature can ask which features it selects and which select it.
struct LM_GENAPI_API ISelector : virtual public IBase {
    virtual bool IsSelector() const = 0;
    virtual void GetSelectedFeatures(FeatureList_t&) const = 0;
    virtual void GetSelectingFeatures(FeatureList_t&) const = 0;
};

// A common string view of any value node. Note the different defaults: ToString does not verify,
// while FromString verifies.
struct LM_GENAPI_API IValue : virtual public IBase {
    virtual INode* GetNode() = 0;
    virtual gcstring ToString(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual void FromString(const gcstring& ValueStr, bool Verify = true) = 0;
    virtual bool IsValueCacheValid() const = 0;
};

// The operators are shortcuts. Given IInteger& x, the statement x = 5 calls SetValue(5, true), and
// both x() and *x call GetValue() with no verify and the cache allowed.
struct LM_GENAPI_API IInteger : virtual public IValue {
    virtual void SetValue(int64_t Value, bool Verify = true) = 0;
    virtual int64_t GetValue(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual int64_t GetMin() = 0;
    virtual int64_t GetMax() = 0;
    virtual EIncMode GetIncMode() = 0;
    virtual int64_t GetInc() = 0;
    virtual int64_autovector_t GetListOfValidValues(bool bounded = true) = 0;
    virtual ERepresentation GetRepresentation() = 0;
    virtual gcstring GetUnit() const = 0;
    // This assigns a value to the node, not one interface to another; it returns *this so that
    // assignments can be chained.
    IInteger& operator=(int64_t Value) { SetValue(Value); return *this; }
    int64_t operator()() { return GetValue(); }
    int64_t operator*() { return GetValue(); }
};

// Matches IInteger with double values, adding HasInc and the display notation and precision.
struct LM_GENAPI_API IFloat : virtual public IValue {
    virtual void SetValue(double Value, bool Verify = true) = 0;
    virtual double GetValue(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual double GetMin() = 0;
    virtual double GetMax() = 0;
    virtual bool HasInc() = 0;
    virtual EIncMode GetIncMode() = 0;
    virtual double GetInc() = 0;
    virtual double_autovector_t GetListOfValidValues(bool bounded = true) = 0;
    virtual ERepresentation GetRepresentation() = 0;
    virtual gcstring GetUnit() const = 0;
    virtual EDisplayNotation GetDisplayNotation() const = 0;
    virtual int64_t GetDisplayPrecision() const = 0;
    IFloat& operator=(double Value) { SetValue(Value); return *this; }
    double operator()() { return GetValue(); }
    double operator*() { return GetValue(); }
};

struct LM_GENAPI_API IBoolean : virtual public IValue {
    virtual void SetValue(bool Value, bool Verify = true) = 0;
    // Unlike the other value getters, this one is const, which lets operator() and operator* below
    // be const as well.
    virtual bool GetValue(bool Verify = false, bool IgnoreCache = false) const = 0;
    IBoolean& operator=(bool Value) { SetValue(Value); return *this; }
    bool operator()() const { return GetValue(); }
    bool operator*() const { return GetValue(); }
};

// operator() runs Execute with Verify left at its default of true.
struct LM_GENAPI_API ICommand : virtual public IValue {
    virtual void Execute(bool Verify = true) = 0;
    virtual bool IsDone(bool Verify = true) = 0;
    void operator()() { Execute(); }
};

struct LM_GENAPI_API IString : virtual public IValue {
    virtual void SetValue(const gcstring& Value, bool Verify = true) = 0;
    virtual gcstring GetValue(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual int64_t GetMaxLength() = 0;
    IString& operator=(const gcstring& Value) { SetValue(Value); return *this; }
    gcstring operator()() { return GetValue(); }
    gcstring operator*() { return GetValue(); }
};

// A raw byte block: the caller supplies the buffer and its length. There are no operator
// shortcuts, unlike the scalar interfaces.
struct LM_GENAPI_API IRegister : virtual public IValue {
    virtual void Set(const uint8_t* pBuffer, int64_t Length, bool Verify = true) = 0;
    virtual void Get(uint8_t* pBuffer, int64_t Length, bool Verify = false, bool IgnoreCache = false) = 0;
    virtual int64_t GetLength() = 0;
    virtual int64_t GetAddress() = 0;
};

struct LM_GENAPI_API IEnumEntry : virtual public IValue {
    // An entry's integer value, taking no verify or cache arguments; GetNumericValue gives a
    // double instead.
    virtual int64_t GetValue() = 0;
    virtual gcstring GetSymbolic() const = 0;
    virtual double GetNumericValue() = 0;
    virtual bool IsSelfClearing() = 0;
};

struct LM_GENAPI_API IEnumeration : virtual public IValue {
    virtual void GetSymbolics(StringList_t& Symbolics) = 0;
    virtual void GetEntries(NodeList_t& Entries) = 0;
    virtual void SetIntValue(int64_t Value, bool Verify = true) = 0;
    virtual int64_t GetIntValue(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual IEnumEntry* GetEntryByName(const gcstring& Symbolic) = 0;
    virtual IEnumEntry* GetEntry(int64_t IntValue) = 0;
    virtual IEnumEntry* GetCurrentEntry(bool Verify = false, bool IgnoreCache = false) = 0;
    // Assigning a symbolic name goes through FromString, not SetIntValue, so the name is resolved
    // as text.
    IEnumeration& operator=(const gcstring& Symbolic) { FromString(Symbolic); return *this; }
    // Both operators return the current entry as a pointer and call GetCurrentEntry with its
    // defaults.
    IEnumEntry* operator*() { return GetCurrentEntry(); }
    IEnumEntry* operator()() { return GetCurrentEntry(); }
};

// A category lists its features as IValue pointers.
struct LM_GENAPI_API ICategory : virtual public IValue {
    virtual void GetFeatures(FeatureList_t& Features) = 0;
};

// The node map does not derive from IBase, so it has no access mode of its own.
struct LM_GENAPI_API INodeMap {
    virtual void GetNodes(NodeList_t& Nodes) const = 0;
    virtual INode* GetNode(const gcstring& Name) const = 0;
    virtual void InvalidateNodes() const = 0;
    // One overload binds a port under a given name; the other binds it without a name.
    virtual bool Connect(IPort* pPort, const gcstring& PortName) const = 0;
    virtual bool Connect(IPort* pPort) const = 0;
    virtual gcstring GetDeviceName() = 0;
    virtual void Poll(int64_t ElapsedTime) = 0;
    // Returns a mutable lock from a const method, so a caller holding a const map can still lock
    // it.
    virtual CLock& GetLock() const = 0;
    virtual uint64_t GetNumNodes() const = 0;
    // The destructor is protected, so deleting through an INodeMap* does not compile outside
    // derived classes; Destroy ends the map's life instead.
    virtual void Destroy() = 0;

protected:
    virtual ~INodeMap() {}
};

} // namespace GenApi_3_0

namespace GenApi = GenApi_3_0;
