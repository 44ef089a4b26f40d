/*
 * Reads and writes the values behind nodes. ValueSource holds a value that is either a constant or
 * a referenced node; an index node can pick among per-index entries and a default, and every write
 * is also sent to the pValueCopy targets. NumberSource adds Min, Max and Inc bounds in the same
 * constant-or-reference form. FormulaVars keeps named variable slots: a formula's names become
 * slot indices when it is parsed, and the slots are read live when it is evaluated. ConverterCore
 * stores FormulaTo and FormulaFrom and parses them only in finish(), so every variable element has
 * to be configured before that call. Its FROM and TO slots carry the value being converted.
 */
#include "Nodes.h"

#include <cmath>
#include <cstring>

namespace lmgenapi {

// Tags that start with neither V nor p are rejected after one character test. For float nodes,
// integer constants become floats here, so a read always returns a float. ValueIndexed entries
// keep document order, and select() returns the first entry whose index matches, so a later
// duplicate index is never reached.
bool ValueSource::handle(NodeBase& owner, const char* tag, pugi::xml_node el, bool isFloat)
{
    if (tag[0] != 'V' && tag[0] != 'p')  // every element of every value node passes here
        return false;
    auto num = [&](NumRef& r, bool isRef) {
        owner.readNum(r, el, isRef);
        if (isFloat && !isRef && !r.constant.isFloat)
            r.constant = FValue::ofFloat(r.constant.asFloat());
    };
    if (!std::strcmp(tag, "Value"))
        num(value, false);
    else if (!std::strcmp(tag, "pValue"))
        num(value, true);
    else if (!std::strcmp(tag, "pIndex"))
        index = owner.ref(el);
    else if (!std::strcmp(tag, "ValueIndexed") || !std::strcmp(tag, "pValueIndexed")) {
        Entry e;
        e.index = parseInt(el.attribute("Index").value());
        num(e.value, tag[0] == 'p');
        entries.push_back(e);
    } else if (!std::strcmp(tag, "ValueDefault"))
        num(fallback, false);
    else if (!std::strcmp(tag, "pValueDefault"))
        num(fallback, true);
    else if (!std::strcmp(tag, "pValueCopy"))
        copies.push_back(owner.ref(el));
    else
        return false;
    return true;
}

// Without pIndex the plain value is used. With pIndex, the index node is read on every call.
// Example: entries for 0 and 2 with the index reading 2 give the second entry. Reading 1 gives the
// fallback if one was declared, and otherwise throws OutOfRangeException.
NumRef& ValueSource::select(NodeBase& owner)
{
    if (!index)
        return value;
    int64_t i = index->readInt();
    for (Entry& e : entries)
        if (e.index == i)
            return e.value;
    if (fallback.present)
        return fallback;
    std::string text = std::string("Node '") + owner.name() + "' has no value for index " + std::to_string(i);
    GENICAM_THROW(OutOfRangeException, text.c_str());
}

FValue ValueSource::read(NodeBase& owner, bool ignoreCache)
{
    NumRef& r = select(owner);
    // A referenced node is read live, honouring ignoreCache. A constant is returned as stored.
    return r.node ? r.node->readValue(ignoreCache) : r.constant;
}

// The index is read again to choose the target, so which entry changes depends on the index at the
// moment of writing. A constant target is overwritten, so later reads return the written value.
// Floats go to integer nodes through saturatingRound, and integers always go through writeInt. The
// copies receive the same value after the main target.
void ValueSource::write(NodeBase& owner, FValue v, bool verify)
{
    auto put = [&](NodeBase* n) {
        if (!v.isFloat)
            n->writeInt(v.i, verify);
        else if (n->holdsFloat())
            n->writeFloat(v.f, verify);
        else
            n->writeInt(saturatingRound(v.f), verify);
    };
    NumRef& r = select(owner);
    if (r.node)
        put(r.node);
    else
        r.constant = v;
    for (NodeBase* c : copies)
        put(c);
}

bool NumberSource::handle(NodeBase& owner, const char* tag, pugi::xml_node el, bool isFloat)
{
    if (ValueSource::handle(owner, tag, el, isFloat))
        return true;
    // Stripping a leading p lets Min and pMin share one lookup and differ only in isRef. pValue
    // and the other value tags never get here because ValueSource::handle claims them first.
    bool isRef = tag[0] == 'p';
    const char* bound = tag + (isRef ? 1 : 0);
    NumRef* r = !std::strcmp(bound, "Min") ? &min : !std::strcmp(bound, "Max") ? &max : !std::strcmp(bound, "Inc") ? &inc : nullptr;
    if (!r)
        return false;
    owner.readNum(*r, el, isRef);
    return true;
}

// ---- formula variables

bool FormulaVars::configureElement(NodeBase& owner, const char* tag, pugi::xml_node el)
{
    // Each accepted element becomes one slot named by its Name attribute. resolve() scans in
    // declaration order, so a duplicate name always resolves to the earlier slot.
    Slot s;
    s.name = el.attribute("Name").value();
    if (!std::strcmp(tag, "pVariable")) {
        s.node = owner.ref(el);
    } else if (!std::strcmp(tag, "Constant")) {
        NumRef r;
        owner.readNum(r, el, false);
        s.constant = r.constant;
    } else if (!std::strcmp(tag, "Expression")) {
        // Expressions see only the names declared before them, so they cannot refer to each other in a cycle.
        Formula f;
        parse(owner, f, el);
        m_exprs.push_back(std::move(f));
        s.expr = static_cast<int>(m_exprs.size() - 1);
    } else {
        return false;
    }
    // The slot is pushed only after its expression is parsed, so an expression cannot resolve its
    // own name.
    m_slots.push_back(std::move(s));
    return true;
}

// The slot has only a name and no node or expression, so read() returns its constant.
int FormulaVars::addSpecial(const char* name)
{
    Slot s;
    s.name = name;
    m_slots.push_back(std::move(s));
    return static_cast<int>(m_slots.size() - 1);
}

// Resolution runs in this order: a declared slot, then FROM or TO (only for a converter, created
// on first use), then the VAR.Entry form. Anything else returns -1. A slot created here is found
// by the first loop on later lookups.
int FormulaVars::resolve(NodeBase& owner, const std::string& name)
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].name == name)
            return static_cast<int>(i);
    if (converter && (name == "FROM" || name == "TO"))
        return addSpecial(name.c_str());
    // "VAR.Entry": the value of an entry of the enumeration that VAR names.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        std::string var = name.substr(0, dot);
        for (const Slot& s : m_slots)
            if (s.name == var && s.node && dynamic_cast<EnumerationNode*>(s.node)) {
                std::string entry = std::string("EnumEntry_") + s.node->name() + "_" + name.substr(dot + 1);
                if (NodeBase* e = owner.map().find(entry)) {
                    Slot slot;
                    slot.name = name;
                    slot.node = e;
                    m_slots.push_back(std::move(slot));
                    return static_cast<int>(m_slots.size() - 1);
                }
            }
    }
    return -1;
}

void FormulaVars::parse(NodeBase& owner, Formula& f, pugi::xml_node el)
{
    if (!el)
        owner.throwBad("formula missing");
    f.parse(el.text().get(), [&](const std::string& n) { return resolve(owner, n); });
}

// Node slots are read live. Expression slots are evaluated again on every read, with nothing
// cached between reads.
FValue FormulaVars::read(int slot, bool floatMode, bool ignoreCache)
{
    Slot& s = m_slots[static_cast<size_t>(slot)];
    if (s.node)
        return s.node->readValue(ignoreCache);
    if (s.expr >= 0) {
        // Expressions may build on each other; a long chain of them must not exhaust the stack.
        if (m_exprDepth >= 64)
            GENICAM_THROW(LogicalErrorException, "Formula expressions nested too deeply");
        // The destructor restores the depth counter even when eval throws, so one failed read does
        // not leave the limit partly used up.
        struct Depth {
            int& d;
            explicit Depth(int& x) : d(x) { ++d; }
            ~Depth() { --d; }
        } depth(m_exprDepth);
        return m_exprs[static_cast<size_t>(s.expr)].eval([&](int i) { return read(i, floatMode, ignoreCache); }, floatMode);
    }
    return s.constant;
}


// ---- converter formulas

bool ConverterCore::configureElement(NodeBase& owner, const char* tag, pugi::xml_node el)
{
    // Variable elements are offered first. Slope and IsLinear are accepted and ignored. The
    // formula elements are only stored, because parsing waits for finish(), when every variable is
    // known.
    if (m_vars.configureElement(owner, tag, el))
        return true;
    if (!std::strcmp(tag, "FormulaTo"))
        m_toEl = el;
    else if (!std::strcmp(tag, "FormulaFrom"))
        m_fromEl = el;
    else if (!std::strcmp(tag, "pValue"))
        m_value = owner.ref(el);
    else if (std::strcmp(tag, "Slope") && std::strcmp(tag, "IsLinear"))
        return false;
    return true;
}

void ConverterCore::finish(NodeBase& owner)
{
    if (!m_value)
        owner.throwBad("converter without pValue");
    m_vars.parse(owner, m_to, m_toEl);
    m_vars.parse(owner, m_from, m_fromEl);
    // If a formula used FROM or TO, resolve finds the slot created while parsing. Otherwise it
    // adds one now.
    m_slotFrom = m_vars.resolve(owner, "FROM");
    m_slotTo = m_vars.resolve(owner, "TO");
}

FValue ConverterCore::eval(const Formula& f, bool ignoreCache)
{
    return f.eval([this, ignoreCache](int s) { return m_vars.read(s, m_float, ignoreCache); }, m_float);
}

// TO is set to the raw value and FormulaFrom gives the converted value. The result is coerced to
// float, or rounded to an integer, according to m_float.
FValue ConverterCore::from(FValue to, bool ignoreCache)
{
    m_vars.setSpecial(m_slotTo, to);
    FValue v = eval(m_from, ignoreCache);
    return m_float ? FValue::ofFloat(v.asFloat()) : FValue::ofInt(v.asRoundedInt());
}

// FROM is set to the caller's value, and FormulaTo gives the raw value. That value goes to pValue
// as a float or a rounded integer, matching the node. Here eval uses its default ignoreCache.
void ConverterCore::write(FValue v, bool verify)
{
    m_vars.setSpecial(m_slotFrom, v);
    FValue to = eval(m_to);
    if (m_value->holdsFloat())
        m_value->writeFloat(to.asFloat(), verify);
    else
        m_value->writeInt(to.asRoundedInt(), verify);
}

// pValue's minimum and maximum are mapped through FormulaFrom. It returns false when a bound
// reaches ±9.2e18 (float) or INT64_MIN/INT64_MAX (integer), when evaluation throws, or when a
// float result is NaN. a and b are not sorted: for FormulaFrom "TO*2" over 0..100, a=0 and b=200,
// but a decreasing formula gives a > b.
bool ConverterCore::mappedEnds(FValue& a, FValue& b)
{
    FValue lo, hi;
    if (m_float) {
        double l = m_value->minFloat(), h = m_value->maxFloat();
        if (l <= -9.2e18 || h >= 9.2e18)
            return false;
        bool f = m_value->holdsFloat();
        lo = f ? FValue::ofFloat(l) : FValue::ofInt(m_value->minInt());
        hi = f ? FValue::ofFloat(h) : FValue::ofInt(m_value->maxInt());
    } else {
        int64_t l = m_value->minInt(), h = m_value->maxInt();
        if (l == INT64_MIN || h == INT64_MAX)
            return false;
        lo = FValue::ofInt(l);
        hi = FValue::ofInt(h);
    }
    try {
        a = from(lo);
        b = from(hi);
    } catch (const GenICam::GenericException&) {
        return false;
    }
    return !m_float || (!std::isnan(a.f) && !std::isnan(b.f));
}

} // namespace lmgenapi
