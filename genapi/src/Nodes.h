// Every node kind of the description schema.
#pragma once

#include "NodeBase.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace lmgenapi {

// Declared ahead so that RegisterCore can keep a PortNode pointer and take one in overlaps()
// before the class is defined further down.
class PortNode;

// Address, length, port, byte order and the cached bytes of a register-backed node.
class RegisterCore {
public:
    // The address terms take their storage from the owner's map arena, so the owner's map must
    // already exist. The core keeps a reference to its owner, so it must not outlive the node that
    // holds it.
    explicit RegisterCore(NodeBase& owner) : m_owner(owner), m_terms(owner.map().arena()) {}
    bool configureElement(const char* tag, pugi::xml_node el, NodeBase* inlineNode);
    void finish();
    int64_t address();
    int64_t length();
    // The register's bytes as the device stores them (length() bytes), from the cache when allowed.
    const std::vector<uint8_t>& bytes(bool ignoreCache);
    void write(const uint8_t* data, size_t len);
    EAccessMode access() const;
    // Only the valid flag is cleared. The bytes stay in m_cache, so whether they count as current
    // rests on m_valid alone.
    void drop() { m_valid = false; }
    bool valid() const { return m_valid; }
    bool overlaps(const PortNode* port, int64_t address, int64_t length) const;
    // The owner's IRegister calls, with the map lock and the access checks.
    void get(uint8_t* buf, int64_t len, bool ignoreCache);
    void set(const uint8_t* buf, int64_t len);
    int64_t lockedLength();
    int64_t lockedAddress();
    bool volatileValue() const;
    EEndianess endian() const { return m_endian; }
    NodeBase* owner() const { return &m_owner; }
    void poll(int64_t elapsed);

private:
    // One part of the register address. It holds a constant, a node (pAddress or a formula), or a
    // pIndex node with a fixed offset or an offset taken from a node.
    struct Term {
        int64_t constant = 0;
        NodeBase* node = nullptr;    // pAddress or an inline address formula
        NodeBase* index = nullptr;   // pIndex
        int64_t offset = -1;         // Offset of a pIndex; -1: the register length
        // The offset as a node instead of the fixed offset field.
        NodeBase* offsetNode = nullptr;
    };
    NodeBase& m_owner;
    // The address terms, kept in the map arena.
    std::pmr::vector<Term> m_terms;
    // The length in bytes when no length node is configured; it is 4 unless the description gives
    // another.
    int64_t m_length = 4;
    // The node that gives the length instead of m_length; null when the length is fixed.
    NodeBase* m_lengthNode = nullptr;
    // The port the register's bytes go through; null until configured.
    PortNode* m_port = nullptr;
    // The register's access mode; it is read-only until the description says otherwise.
    EAccessMode m_mode = RO;
    EEndianess m_endian = LittleEndian;
    // The last bytes held for this register; m_valid says whether they may be reused.
    std::vector<uint8_t> m_cache;
    // The address that goes with the cached bytes, kept beside m_cache.
    int64_t m_cacheAddress = 0;
    bool m_valid = false;
    int64_t m_sincePoll = 0;
};

// The IRegister face and the register cache of a register-backed kind built on Base.
template <class Base>
class RegisterNode : public Base, public IRegister {
public:
    // structReg is passed through to Base and is empty unless the caller gives one. m_reg is built
    // after Base, so when RegisterCore's constructor calls owner.map().arena(), the Base part of
    // *this is already complete.
    RegisterNode(NodeMapImpl& map, pugi::xml_node el, const char* name, pugi::xml_node structReg = {})
        : Base(map, el, name, structReg), m_reg(*this) {}
    // The unnamed Verify flag is ignored. Get forwards only IgnoreCache, so the register core
    // never sees Verify.
    void Set(const uint8_t* pBuffer, int64_t Length, bool = true) override { m_reg.set(pBuffer, Length); }
    void Get(uint8_t* pBuffer, int64_t Length, bool = false, bool IgnoreCache = false) override { m_reg.get(pBuffer, Length, IgnoreCache); }
    int64_t GetLength() override { return m_reg.lockedLength(); }
    int64_t GetAddress() override { return m_reg.lockedAddress(); }
    // The cache state reported is the register core's valid flag, not anything kept by Base.
    bool IsValueCacheValid() const override { return m_reg.valid(); }
    // Base's caches are dropped first and then the register bytes, so neither layer keeps data
    // from before the drop.
    void dropCache() override
    {
        Base::dropCache();
        m_reg.drop();
    }

protected:
    // Base::finishConfigure is not called here; the register core's finish is the whole of this
    // step for register kinds unless a subclass overrides it again.
    void finishConfigure() override { m_reg.finish(); }
    // Register kinds take their access mode from the register core rather than from Base.
    EAccessMode baseAccessMode() const override { return m_reg.access(); }
    // Volatility comes from the register core, for example from its port and mode.
    bool ownVolatile() override { return m_reg.volatileValue(); }
    RegisterCore m_reg;
};

// The formula variables of a SwissKnife or converter: pVariable, Constant, Expression, FROM/TO.
class FormulaVars {
public:
    bool converter = false;  // FROM and TO are names
    bool configureElement(NodeBase& owner, const char* tag, pugi::xml_node el);
    // Maps a variable name to the int slot that read() and setSpecial() take.
    int resolve(NodeBase& owner, const std::string& name);
    // ignoreCache goes to the nodes the variables name, so that a read past the cache reaches
    // every register the formula depends on.
    FValue read(int slot, bool floatMode, bool ignoreCache = false);
    void parse(NodeBase& owner, Formula& f, pugi::xml_node el);
    // Adds a slot that names no node. Its value is set from outside through setSpecial, as the
    // FROM and TO variables of a converter are.
    int addSpecial(const char* name);
    // The slot index is used as given with no bounds check, so it must be one that addSpecial or
    // resolve returned.
    void setSpecial(int slot, FValue v) { m_slots[static_cast<size_t>(slot)].constant = v; }

private:
    // One formula variable. It has a name and gets its value from a node, a constant, or the
    // Expression at index expr in m_exprs (-1 when it is not an expression).
    struct Slot {
        std::string name;
        NodeBase* node = nullptr;
        FValue constant;
        int expr = -1;
    };
    std::vector<Slot> m_slots;
    // The parsed Expression formulas that slots point into by their expr index.
    std::vector<Formula> m_exprs;
    int m_exprDepth = 0;
};

// FormulaTo, FormulaFrom and the pValue target of a Converter or IntConverter; floatMode is the
// arithmetic of the kind (float for Converter, integer for IntConverter).
class ConverterCore {
public:
    // A converter's FROM and TO are plain names, so the variable set is switched into that mode
    // when the core is made.
    explicit ConverterCore(bool floatMode) : m_float(floatMode) { m_vars.converter = true; }
    bool configureElement(NodeBase& owner, const char* tag, pugi::xml_node el);
    void finish(NodeBase& owner);
    // m_value starts null, so access() and read() need the pValue target to be configured first.
    EAccessMode access() const { return m_value->GetAccessMode(); }
    // The target's value mapped through FormulaFrom, as a float or an integer after the kind.
    FValue read(bool ignoreCache) { return from(m_value->readValue(ignoreCache), ignoreCache); }
    // Maps v through FormulaTo and writes it to the target.
    void write(FValue v, bool verify);
    // FormulaFrom at both ends of the target's range, in either order; false (unbounded) when the
    // target is unbounded or the mapping fails at an end (a division by zero at 0, say).
    bool mappedEnds(FValue& a, FValue& b);

private:
    FValue from(FValue to, bool ignoreCache = false);
    FValue eval(const Formula& f, bool ignoreCache = false);
    bool m_float;
    FormulaVars m_vars;
    Formula m_to, m_from;
    pugi::xml_node m_toEl, m_fromEl;
    // The slots of the FROM and TO variables; -1 until they are created.
    int m_slotFrom = -1, m_slotTo = -1;
    NodeBase* m_value = nullptr;
};

class CategoryNode final : public NodeBase, public ICategory {
public:
    // The feature list takes its storage from the map arena.
    CategoryNode(NodeMapImpl& map, pugi::xml_node el, const char* name)
        : NodeBase(map, el, name), m_features(map.arena()) {}
    INode* GetNode() override { return this; }
    // A category has no value, so its text is always empty.
    gcstring ToString(bool, bool) override { return ""; }
    void FromString(const gcstring&, bool) override;
    // With no value there is nothing to go stale, so the cache is always reported valid.
    bool IsValueCacheValid() const override { return true; }
    void GetFeatures(FeatureList_t& Features) override;
    void GetChildren(NodeList_t& Children, ELinkType LinkType = ctReadingChildren) const override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
    const NodeList& features() const { return m_features; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;

private:
    NodeList m_features;
};

// The value face the integer and float kinds share: T is int64_t for IInteger, double for IFloat.
template <class T, class Interface>
class NumberBase : public NodeBase, public Interface {
public:
    // Picks the float or the integer path at compile time in every accessor below; for example T =
    // double gives kFloat = true and the writeFloat and readFloat calls.
    static constexpr bool kFloat = std::is_same_v<T, double>;
    using NodeBase::NodeBase;
    INode* GetNode() override { return this; }
    // Number kinds never report a valid value cache.
    bool IsValueCacheValid() const override { return false; }
    // The map lock is taken and writability is checked before the write path runs, so an access
    // failure throws before anything is written.
    void SetValue(T Value, bool Verify = true) override
    {
        AutoLock lock(map().GetLock());
        requireWritable();
        if constexpr (kFloat)
            writeFloat(Value, Verify);
        else
            writeInt(Value, Verify);
    }
    // Reads under the map lock after the readable check, through readFloat or readInt according to
    // T.
    T GetValue(bool Verify = false, bool IgnoreCache = false) override
    {
        AutoLock lock(map().GetLock());
        requireReadable();
        T v;
        if constexpr (kFloat)
            v = readFloat(Verify, IgnoreCache);
        else
            v = readInt(Verify, IgnoreCache);
        // The range is checked only after the read and only when Verify is set, so a value outside
        // min or max is returned without complaint when Verify is false.
        if (Verify)
            checkRange(v);
        return v;
    }
    // The bounds come from the virtual minFloat or minInt hooks that each kind overrides.
    T GetMin() override
    {
        AutoLock lock(map().GetLock());
        if constexpr (kFloat)
            return minFloat();
        else
            return minInt();
    }
    T GetMax() override
    {
        AutoLock lock(map().GetLock());
        if constexpr (kFloat)
            return maxFloat();
        else
            return maxInt();
    }
    ERepresentation GetRepresentation() override { return m_repr; }
    gcstring GetUnit() const override { return m_unit; }
    // Each arithmetic base supplies its own range check; GetValue and verifyInt/verifyFloat call
    // it.
    virtual void checkRange(T v) = 0;

protected:
    // Representation names are matched by their index in the table, so the table order must follow
    // the ERepresentation enumerators from 0. For example, "HexNumber" is at i = 4 and gives
    // static_cast<ERepresentation>(4). A name not in the table leaves m_repr unchanged.
    bool configureElement(const char* tag, pugi::xml_node el) override
    {
        const char* text = el.text().get();
        if (!std::strcmp(tag, "Representation")) {
            static const char* const names[] = {"Linear", "Logarithmic", "Boolean", "PureNumber", "HexNumber", "IPV4Address", "MACAddress"};
            for (int i = 0; i < 7; ++i)
                if (!std::strcmp(text, names[i]))
                    m_repr = static_cast<ERepresentation>(i);
        } else if (!std::strcmp(tag, "Unit")) {
            // m_unit points into the text of the XML document, so the document must outlive the
            // node.
            m_unit = text;
        } else {
            // Tags other than Representation and Unit go to NodeBase.
            return NodeBase::configureElement(tag, el);
        }
        return true;
    }
    ERepresentation m_repr = _UndefinedRepresentation;
    const char* m_unit = "";
};

class IntegerBase : public NumberBase<int64_t, IInteger> {
public:
    using NumberBase::NumberBase;
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    // Integer kinds always report a fixed increment.
    EIncMode GetIncMode() override { return fixedIncrement; }
    int64_t GetInc() override;
    int64_autovector_t GetListOfValidValues(bool bounded = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
    // The step is 1 unless a kind overrides it.
    virtual int64_t incInt() { return 1; }
    void checkRange(int64_t v) override;
    // Verification of an integer is just the range check.
    void verifyInt(int64_t v) override { checkRange(v); }
};

// A value held inline, in another node, or chosen from a table by pIndex.
struct ValueSource {
    // The inline or pValue value used when no pIndex is given.
    NumRef value;
    // When set, this pIndex node picks the value from entries instead of value.
    NodeBase* index = nullptr;
    struct Entry {
        int64_t index;
        NumRef value;
    };
    // The table pIndex chooses from, each entry keyed by an index value.
    std::vector<Entry> entries;
    NumRef fallback;
    // The nodes written together with the selected value (pValueCopy).
    std::vector<NodeBase*> copies;
    // Returns true when it takes the element. Callers return at once on true and pass other tags
    // on to their base.
    bool handle(NodeBase& owner, const char* tag, pugi::xml_node el, bool isFloat);
    // Returns a reference, so a caller can store a new constant into the chosen NumRef when it has
    // no node, as CommandNode::Execute does.
    NumRef& select(NodeBase& owner);
    // The node that alone holds the value (pValue without pIndex), or null.
    NodeBase* target() const { return index ? nullptr : value.node; }
    // Only a lone pValue node lends its access mode. An inline constant or an index-chosen value
    // is always reported as RW.
    EAccessMode access() const { return target() ? target()->GetAccessMode() : RW; }
    FValue read(NodeBase& owner, bool ignoreCache);
    // Writes the selected value and every pValueCopy; a float goes to integer nodes rounded.
    void write(NodeBase& owner, FValue v, bool verify);
};

// The value of an Integer or Float and its Min, Max and Inc, each inline or through another node.
struct NumberSource : ValueSource {
    // The Min, Max and Inc values, each inline or read from a node; inc.present tells whether an
    // increment was given.
    NumRef min, max, inc;
    bool handle(NodeBase& owner, const char* tag, pugi::xml_node el, bool isFloat);
};

class IntegerNode final : public IntegerBase {
public:
    using IntegerBase::IntegerBase;
    int64_t minInt() override;
    int64_t maxInt() override;
    int64_t incInt() override;

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    // Access follows the value source: the pValue node's mode, or RW otherwise.
    EAccessMode baseAccessMode() const override { return m_src.access(); }
    int64_t getInt(bool verify, bool ignoreCache) override;
    void setInt(int64_t v, bool verify) override;

private:
    NumberSource m_src;
};

class IntRegNode final : public RegisterNode<IntegerBase> {
public:
    // The element kind that produced the node; StructEntry nodes receive the enclosing struct
    // register element.
    enum Flavour { IntReg, MaskedIntReg, StructEntry };
    IntRegNode(NodeMapImpl& map, pugi::xml_node el, const char* name, pugi::xml_node structReg, Flavour f)
        : RegisterNode(map, el, name, structReg), m_flavour(f) {}
    // Forwarded explicitly so that this kind's string form is IntegerBase's integer text.
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override { return IntegerBase::ToString(Verify, IgnoreCache); }
    void FromString(const gcstring& s, bool Verify = true) override { IntegerBase::FromString(s, Verify); }
    int64_t minInt() override;
    int64_t maxInt() override;

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    void finishConfigure() override;
    int64_t getInt(bool verify, bool ignoreCache) override;
    void setInt(int64_t v, bool verify) override;

private:
    // The number of bits in the field, counted inclusively. For example, lsb 4 and msb 7 give 7 -
    // 4 + 1 = 4; the defaults 0 and 63 give 64.
    int width() const { return m_msb - m_lsb + 1; }
    void fieldBits();
    Flavour m_flavour;
    // Fields are unsigned unless the description says otherwise.
    ESign m_sign = Unsigned;
    // The bit positions as written in the description; -1 when absent.
    int m_lsbRaw = -1, m_msbRaw = -1;
    // The defaults cover the whole 64-bit value.
    int m_lsb = 0, m_msb = 63;  // little-endian bit positions within the register value
};

class FloatBase : public NumberBase<double, IFloat> {
public:
    using NumberBase::NumberBase;
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    // Plain float kinds have no increment; GetIncMode follows this, so a kind that overrides
    // HasInc changes its mode as well.
    bool HasInc() override { return false; }
    EIncMode GetIncMode() override { return HasInc() ? fixedIncrement : noIncrement; }
    double GetInc() override;
    // Float kinds give no list of valid values.
    double_autovector_t GetListOfValidValues(bool) override { return {}; }
    EDisplayNotation GetDisplayNotation() const override { return m_notation; }
    int64_t GetDisplayPrecision() const override { return m_precision; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    bool holdsFloat() const override { return true; }
    // The defaults are the largest finite double on each side, so the range is open unless a kind
    // overrides these.
    double minFloat() override { return -1.7976931348623157e308; }
    double maxFloat() override { return 1.7976931348623157e308; }
    // No step by default, which matches HasInc returning false.
    virtual double incFloat() { return 0.0; }
    void checkRange(double v) override;
    void verifyFloat(double v) override { checkRange(v); }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    // Integer reads of a float kind go through getFloat and saturatingRound, so they follow the
    // float value.
    int64_t getInt(bool verify, bool ignoreCache) override { return saturatingRound(getFloat(verify, ignoreCache)); }
    // Integer writes become doubles. A magnitude above 2^53 loses low bits; for example,
    // 9007199254740993 becomes 9007199254740992.
    void setInt(int64_t v, bool verify) override { setFloat(static_cast<double>(v), verify); }
    EDisplayNotation m_notation = fnAutomatic;
    // Six digits are shown unless the description sets another precision.
    int64_t m_precision = 6;
};

class FloatNode final : public FloatBase {
public:
    using FloatBase::FloatBase;
    double minFloat() override;
    double maxFloat() override;
    double incFloat() override;
    // The increment counts only when Inc or pInc was given; GetIncMode then reports
    // fixedIncrement.
    bool HasInc() override { return m_src.inc.present; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    EAccessMode baseAccessMode() const override { return m_src.access(); }
    double getFloat(bool verify, bool ignoreCache) override;
    void setFloat(double v, bool verify) override;

private:
    NumberSource m_src;
};

class FloatRegNode final : public RegisterNode<FloatBase> {
public:
    using RegisterNode::RegisterNode;
    // Forwarded explicitly so that this kind's string form is FloatBase's float text.
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override { return FloatBase::ToString(Verify, IgnoreCache); }
    void FromString(const gcstring& s, bool Verify = true) override { FloatBase::FromString(s, Verify); }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    double getFloat(bool verify, bool ignoreCache) override;
    void setFloat(double v, bool verify) override;
};

// The formula kinds over either arithmetic: Base is IntegerBase (integer formulas) or FloatBase.
template <class Base>
class SwissKnifeOf : public Base {
public:
    using Base::Base;

protected:
    // Selects float or integer arithmetic for the formula from the base kind.
    static constexpr bool kFloat = std::is_same_v<Base, FloatBase>;
    bool configureElement(const char* tag, pugi::xml_node el) override
    {
        // Variable elements are tried first, then Formula, and anything else goes to Base.
        if (m_vars.configureElement(*this, tag, el))
            return true;
        if (std::strcmp(tag, "Formula"))
            return Base::configureElement(tag, el);
        // Only the element is kept here. finishConfigure parses it once every variable element has
        // been taken in, whatever order they appear in.
        m_formulaEl = el;
        return true;
    }
    void finishConfigure() override { m_vars.parse(*this, m_formula, m_formulaEl); }
    FValue evaluate(bool ignoreCache)
    {
        // Variables are read on demand through the lambda, slot by slot, with ignoreCache passed
        // on to the nodes they name.
        return m_formula.eval([this, ignoreCache](int s) { return m_vars.read(s, kFloat, ignoreCache); }, kFloat);
    }

private:
    FormulaVars m_vars;
    Formula m_formula;
    pugi::xml_node m_formulaEl;
};

class IntSwissKnifeNode final : public SwissKnifeOf<IntegerBase> {
public:
    using SwissKnifeOf::SwissKnifeOf;

protected:
    // Verify is ignored; the formula result is rounded to an integer.
    int64_t getInt(bool, bool ignoreCache) override { return evaluate(ignoreCache).asRoundedInt(); }
};

class SwissKnifeNode final : public SwissKnifeOf<FloatBase> {
public:
    using SwissKnifeOf::SwissKnifeOf;

protected:
    // Verify is ignored; the formula result is returned as a float.
    double getFloat(bool, bool ignoreCache) override { return evaluate(ignoreCache).asFloat(); }
};

template <class Base>
class ConverterOf : public Base {
public:
    using Base::Base;

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override
    {
        // Converter elements (formulas, variables, pValue) are tried first; other tags go to Base.
        return m_conv.configureElement(*this, tag, el) || Base::configureElement(tag, el);
    }
    void finishConfigure() override { m_conv.finish(*this); }
    // Access follows the converter's target node.
    EAccessMode baseAccessMode() const override { return m_conv.access(); }
    // Float arithmetic is used exactly when the base is FloatBase.
    ConverterCore m_conv{std::is_same_v<Base, FloatBase>};
};

class IntConverterNode final : public ConverterOf<IntegerBase> {
public:
    using ConverterOf::ConverterOf;
    int64_t minInt() override;
    int64_t maxInt() override;

protected:
    int64_t getInt(bool verify, bool ignoreCache) override;
    void setInt(int64_t v, bool verify) override;
};

class ConverterNode final : public ConverterOf<FloatBase> {
public:
    using ConverterOf::ConverterOf;
    double minFloat() override;
    double maxFloat() override;

protected:
    double getFloat(bool verify, bool ignoreCache) override;
    void setFloat(double v, bool verify) override;
};

class BooleanNode final : public NodeBase, public IBoolean {
public:
    using NodeBase::NodeBase;
    INode* GetNode() override { return this; }
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    bool IsValueCacheValid() const override { return false; }
    void SetValue(bool Value, bool Verify = true) override;
    bool GetValue(bool Verify = false, bool IgnoreCache = false) const override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    EAccessMode baseAccessMode() const override { return m_src.access(); }
    int64_t getInt(bool verify, bool ignoreCache) override;
    void setInt(int64_t v, bool verify) override;

private:
    void finishConfigure() override;
    bool decode(int64_t raw, bool verify) const;
    ValueSource m_src;
    // The raw values that mean true and false; 1 and 0 unless OnValue or OffValue is given.
    int64_t m_on = 1, m_off = 0;
    // A Value written as a word: -1 for none, 1 for "true", 0 for "false".
    int m_valueWord = -1;
};

class CommandNode final : public NodeBase, public ICommand {
public:
    using NodeBase::NodeBase;
    INode* GetNode() override { return this; }
    gcstring ToString(bool, bool) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    bool IsValueCacheValid() const override { return false; }
    void Execute(bool Verify = true) override;
    bool IsDone(bool Verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    EAccessMode baseAccessMode() const override { return m_src.access(); }

private:
    ValueSource m_src;
    // The value Execute writes; when absent, 1 is used.
    NumRef m_command;
};

class EnumEntryNode final : public NodeBase, public IEnumEntry {
public:
    // The symbolic name from the constructor stands until a Symbolic element replaces it.
    EnumEntryNode(NodeMapImpl& map, pugi::xml_node el, const char* name, const char* symbolic)
        : NodeBase(map, el, name), m_symbolic(symbolic) {}
    INode* GetNode() override { return this; }
    gcstring ToString(bool, bool) override { return m_symbolic; }
    void FromString(const gcstring&, bool) override;
    bool IsValueCacheValid() const override { return true; }
    int64_t GetValue() override { return m_value; }
    gcstring GetSymbolic() const override { return m_symbolic; }
    double GetNumericValue() override { return m_numeric; }
    bool IsSelfClearing() override { return m_selfClearing; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
    int64_t value() const { return m_value; }
    const char* symbolic() const { return m_symbolic; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    int64_t getInt(bool, bool) override { return m_value; }

private:
    // Points into the constructor's string or the XML text, which must outlive the entry.
    const char* m_symbolic;
    int64_t m_value = 0;
    double m_numeric = 0.0;
    bool m_selfClearing = false;
};

class EnumerationNode final : public NodeBase, public IEnumeration {
public:
    EnumerationNode(NodeMapImpl& map, pugi::xml_node el, const char* name)
        : NodeBase(map, el, name), m_entries(map.arena()) {}
    INode* GetNode() override { return this; }
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    bool IsValueCacheValid() const override { return false; }
    void GetSymbolics(StringList_t& Symbolics) override;
    void GetEntries(NodeList_t& Entries) override;
    void SetIntValue(int64_t Value, bool Verify = true) override;
    int64_t GetIntValue(bool Verify = false, bool IgnoreCache = false) override;
    IEnumEntry* GetEntryByName(const gcstring& Symbolic) override;
    IEnumEntry* GetEntry(int64_t IntValue) override;
    IEnumEntry* GetCurrentEntry(bool Verify = false, bool IgnoreCache = false) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }
    // The entry is listed and also recorded as a reference of this node.
    void addEntry(EnumEntryNode* e)
    {
        m_entries.push_back(e);
        addReference(e);
    }
    const std::pmr::vector<EnumEntryNode*>& entries() const { return m_entries; }
    EnumEntryNode* entryByValue(int64_t v) const;
    int64_t minInt() override;
    int64_t maxInt() override;

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    EAccessMode baseAccessMode() const override { return m_src.access(); }
    int64_t getInt(bool verify, bool ignoreCache) override;
    void setInt(int64_t v, bool verify) override;

private:
    ValueSource m_src;
    std::pmr::vector<EnumEntryNode*> m_entries;
};

class StringNode final : public NodeBase, public IString {
public:
    using NodeBase::NodeBase;
    INode* GetNode() override { return this; }
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override { return GetValue(Verify, IgnoreCache); }
    void FromString(const gcstring& ValueStr, bool Verify = true) override { SetValue(ValueStr, Verify); }
    bool IsValueCacheValid() const override { return false; }
    void SetValue(const gcstring& Value, bool Verify = true) override;
    gcstring GetValue(bool Verify = false, bool IgnoreCache = false) override;
    int64_t GetMaxLength() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    EAccessMode baseAccessMode() const override;

private:
    // The inline value, used only when there is no pValue target.
    std::string m_value;
    // The pValue target seen as a string; null when absent or not a string node.
    IString* m_target = nullptr;
    // The same target seen as a node, used for its access mode.
    NodeBase* m_targetNode = nullptr;
};

class StringRegNode final : public RegisterNode<NodeBase>, public IString {
public:
    using RegisterNode::RegisterNode;
    INode* GetNode() override { return this; }
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override { return GetValue(Verify, IgnoreCache); }
    void FromString(const gcstring& ValueStr, bool Verify = true) override { SetValue(ValueStr, Verify); }
    void SetValue(const gcstring& Value, bool Verify = true) override;
    gcstring GetValue(bool Verify = false, bool IgnoreCache = false) override;
    int64_t GetMaxLength() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
};

class RawRegisterNode final : public RegisterNode<NodeBase> {
public:
    using RegisterNode::RegisterNode;
    INode* GetNode() override { return this; }
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIRegister; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
};

class PortNode final : public NodeBase, public IPort {
public:
    using NodeBase::NodeBase;
    void Read(void* pBuffer, int64_t Address, int64_t Length) override;
    void Write(const void* pBuffer, int64_t Address, int64_t Length) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIPort; }
    // The node cannot move bytes until an IPort is connected; m_port stays null before that.
    void connect(IPort* port) { m_port = port; }
    bool connected() const { return m_port != nullptr; }

protected:
    bool configureElement(const char* tag, pugi::xml_node el) override;
    EAccessMode baseAccessMode() const override;
    // A port's data is always treated as volatile.
    bool ownVolatile() override { return true; }

private:
    IPort* m_port = nullptr;
};

// Kinds this engine tolerates without giving them a value interface.
class GenericNode final : public NodeBase {
public:
    using NodeBase::NodeBase;
};

} // namespace lmgenapi
