// Category, Boolean, Command, Enumeration, EnumEntry and String.
#include "Nodes.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace lmgenapi {

// ---- Category

bool CategoryNode::configureElement(const char* tag, pugi::xml_node el)
{
    // Only pFeature is handled here; every other tag goes to NodeBase.
    if (!std::strcmp(tag, "pFeature")) {
        if (NodeBase* n = m_map.find(el.text().get()))  // a feature the description lacks is left out
            m_features.push_back(n);
        return true;
    }
    return NodeBase::configureElement(tag, el);
}

void CategoryNode::FromString(const gcstring&, bool)
{
    // A category is never writable, so this always throws.
    GENICAM_THROW(AccessException, (std::string("Category '") + name() + "' has no value").c_str());
}

void CategoryNode::GetFeatures(FeatureList_t& features) { featuresOf(m_features, features); }

// For reading children and terminal nodes the answer is exactly the feature list; other link types
// go to NodeBase.
void CategoryNode::GetChildren(NodeList_t& children, ELinkType type) const
{
    if (type != ctReadingChildren && type != ctTerminalNodes) {
        NodeBase::GetChildren(children, type);
        return;
    }
    // The caller's list is replaced, not appended to.
    children.clear();
    for (NodeBase* n : m_features)
        children.push_back(n);
}

// ---- Boolean

bool BooleanNode::configureElement(const char* tag, pugi::xml_node el)
{
    // Some descriptions write the inline value as a word.
    if (!std::strcmp(tag, "Value") && (!strcasecmp(el.text().get(), "true") || !strcasecmp(el.text().get(), "false"))) {
        // The word only marks the value as present; its number is filled in by finishConfigure.
        m_src.value.present = true;
        m_valueWord = !strcasecmp(el.text().get(), "true") ? 1 : 0;  // On/OffValue may follow
        return true;
    }
    if (m_src.handle(*this, tag, el, false))
        return true;
    if (!std::strcmp(tag, "OnValue"))
        m_on = parseInt(el.text().get());
    else if (!std::strcmp(tag, "OffValue"))
        m_off = parseInt(el.text().get());
    else
        return NodeBase::configureElement(tag, el);
    return true;
}

// Runs after every element is read, so an OnValue or OffValue that follows the Value word still
// applies. For example, Value "true" with OnValue 5 gives the constant 5.
void BooleanNode::finishConfigure()
{
    if (m_valueWord >= 0)
        m_src.value.constant = FValue::ofInt(m_valueWord ? m_on : m_off);
}

// OnValue is tested first, so when it equals OffValue the result is true. Any other raw value
// throws with verify and reads as true without it; for example, on 1, off 0 and raw 7 give true.
bool BooleanNode::decode(int64_t raw, bool verify) const
{
    if (raw == m_on)
        return true;
    if (raw == m_off)
        return false;
    if (verify) {
        std::string text = std::string("Node '") + name() + "': value " + std::to_string(raw) + " is neither OnValue nor OffValue";
        GENICAM_THROW(OutOfRangeException, text.c_str());
    }
    return true;
}

// The source is rounded to an integer and decoded, so the result is always 0 or 1.
int64_t BooleanNode::getInt(bool verify, bool ignoreCache)
{
    return decode(m_src.read(*this, ignoreCache).asRoundedInt(), verify) ? 1 : 0;
}

// Any nonzero v writes OnValue; zero writes OffValue.
void BooleanNode::setInt(int64_t v, bool verify) { m_src.write(*this, FValue::ofInt(v ? m_on : m_off), verify); }

bool BooleanNode::GetValue(bool verify, bool ignoreCache) const
{
    // The interface method is const but the read path is not, hence the cast.
    auto self = const_cast<BooleanNode*>(this);
    AutoLock lock(map().GetLock());
    requireReadable();
    return self->readInt(verify, ignoreCache) != 0;
}

void BooleanNode::SetValue(bool value, bool verify)
{
    AutoLock lock(map().GetLock());
    requireWritable();
    writeInt(value ? 1 : 0, verify);
}

gcstring BooleanNode::ToString(bool verify, bool ignoreCache) { return GetValue(verify, ignoreCache) ? "1" : "0"; }

// "true" and "false" match in any case, "1" and "0" only exactly; any other text throws.
void BooleanNode::FromString(const gcstring& text, bool verify)
{
    const char* t = text.c_str();
    if (!strcasecmp(t, "true") || !std::strcmp(t, "1"))
        SetValue(true, verify);
    else if (!strcasecmp(t, "false") || !std::strcmp(t, "0"))
        SetValue(false, verify);
    else
        GENICAM_THROW(InvalidArgumentException, (std::string("Node '") + name() + "': '" + t + "' is not a boolean").c_str());
}

// ---- Command

bool CommandNode::configureElement(const char* tag, pugi::xml_node el)
{
    // The value source is tried first; both command tags share one NumRef.
    if (m_src.handle(*this, tag, el, false))
        return true;
    if (!std::strcmp(tag, "CommandValue") || !std::strcmp(tag, "pCommandValue"))
        readNum(m_command, el, tag[0] == 'p');
    else
        return NodeBase::configureElement(tag, el);
    return true;
}

void CommandNode::Execute(bool verify)
{
    AutoLock lock(map().GetLock());
    requireWritable();
    {
        // The guard covers only the write; it ends before changed() runs.
        EvalGuard g(*this);
        // The command value defaults to 1 when neither CommandValue nor pCommandValue was given.
        int64_t v = m_command.present ? numValue(m_command).asRoundedInt() : 1;
        NumRef& r = m_src.select(*this);
        if (r.node)
            r.node->writeInt(v, verify);
        else
            r.constant = FValue::ofInt(v);
    }
    changed();
}

bool CommandNode::IsDone(bool)
{
    AutoLock lock(map().GetLock());
    EvalGuard g(*this);
    NumRef& r = m_src.select(*this);
    // A node that cannot be read counts as done.
    if (r.node && !IsReadable(r.node->GetAccessMode()))
        return true;
    // The device clears the command when it is done, which a cached copy of what Execute wrote
    // would never show.
    int64_t now = (r.node ? r.node->readValue(true) : r.constant).asRoundedInt();
    int64_t cmd = m_command.present ? numValue(m_command).asRoundedInt() : 1;
    // Done means the value now differs from the command value. For example, with a command of 1, a
    // read of 0 is done and a read of 1 is still running.
    return now != cmd;
}

// Returns "1" when the command is done.
gcstring CommandNode::ToString(bool, bool) { return IsDone() ? "1" : "0"; }

// Only "1" or "true" (any case) executes; any other text is ignored with no error.
void CommandNode::FromString(const gcstring& text, bool verify)
{
    if (text == "1" || !strcasecmp(text.c_str(), "true"))
        Execute(verify);
}

// ---- EnumEntry

bool EnumEntryNode::configureElement(const char* tag, pugi::xml_node el)
{
    const char* text = el.text().get();
    if (!std::strcmp(tag, "Value")) {
        // The numeric value is copied only from text with no '.', 'e' or 'E'; otherwise m_numeric
        // stays as NumericValue or 0.
        m_value = parseInt(text);
        if (!std::strpbrk(text, ".eE"))
            m_numeric = static_cast<double>(m_value);
    } else if (!std::strcmp(tag, "NumericValue"))
        m_numeric = parseFloat(text);
    else if (!std::strcmp(tag, "Symbolic"))
        m_symbolic = text;
    else if (!std::strcmp(tag, "IsSelfClearing"))
        m_selfClearing = !std::strcmp(text, "Yes");
    else
        return NodeBase::configureElement(tag, el);
    return true;
}

void EnumEntryNode::FromString(const gcstring&, bool)
{
    GENICAM_THROW(AccessException, (std::string("Enumeration entry '") + name() + "' cannot be written").c_str());
}

// ---- Enumeration

bool EnumerationNode::configureElement(const char* tag, pugi::xml_node el)
{
    if (m_src.handle(*this, tag, el, false))
        return true;
    if (!std::strcmp(tag, "EnumEntry"))  // entries joined their enumeration when they were made
        return true;
    return NodeBase::configureElement(tag, el);
}

// Entries may share a value (sensor modes told apart by pIsAvailable): the available one stands
// for the value, the first one when none is.
EnumEntryNode* EnumerationNode::entryByValue(int64_t v) const
{
    // For example, entries A(3, unavailable) and B(3, available) give B for 3. If neither were
    // available, A would be returned, and a value with no entry gives null.
    EnumEntryNode* first = nullptr;
    for (EnumEntryNode* e : m_entries)
        if (e->value() == v) {
            if (IsAvailable(e->GetAccessMode()))
                return e;
            if (!first)
                first = e;
        }
    return first;
}

// The range spanned by the available entries.
int64_t EnumerationNode::minInt()
{
    // INT64_MAX marks that no entry was available. In that case the minimum is INT64_MIN and
    // maxInt returns INT64_MAX, so the range is open.
    int64_t v = INT64_MAX;
    for (EnumEntryNode* e : m_entries)
        if (IsAvailable(e->GetAccessMode()))
            v = std::min(v, e->value());
    return v == INT64_MAX ? INT64_MIN : v;
}

int64_t EnumerationNode::maxInt()
{
    int64_t v = INT64_MIN;
    for (EnumEntryNode* e : m_entries)
        if (IsAvailable(e->GetAccessMode()))
            v = std::max(v, e->value());
    return v == INT64_MIN ? INT64_MAX : v;
}

// The rounded source value, with no entry check; GetIntValue does that check.
int64_t EnumerationNode::getInt(bool, bool ignoreCache) { return m_src.read(*this, ignoreCache).asRoundedInt(); }

void EnumerationNode::setInt(int64_t v, bool verify)
{
    if (verify) {
        // entryByValue prefers an available entry, so if the entry it returns is unavailable, no
        // entry with this value is available.
        EnumEntryNode* e = entryByValue(v);
        if (!e || !IsAvailable(e->GetAccessMode())) {
            std::string text = std::string("Node '") + name() + "': no available entry has the value " + std::to_string(v);
            GENICAM_THROW(OutOfRangeException, text.c_str());
        }
    }
    m_src.write(*this, FValue::ofInt(v), verify);
}

void EnumerationNode::GetSymbolics(StringList_t& symbolics)
{
    AutoLock lock(map().GetLock());
    symbolics.clear();
    // Only available entries are listed, whereas GetEntries lists them all.
    for (EnumEntryNode* e : m_entries)
        if (IsAvailable(e->GetAccessMode()))
            symbolics.push_back(e->symbolic());
}

void EnumerationNode::GetEntries(NodeList_t& entries)
{
    entries.clear();
    for (EnumEntryNode* e : m_entries)
        entries.push_back(e);
}

void EnumerationNode::SetIntValue(int64_t v, bool verify)
{
    AutoLock lock(map().GetLock());
    requireWritable();
    writeInt(v, verify);
}

int64_t EnumerationNode::GetIntValue(bool verify, bool ignoreCache)
{
    AutoLock lock(map().GetLock());
    requireReadable();
    int64_t v = readInt(verify, ignoreCache);
    // With verify, the value must match an entry, whether that entry is available or not.
    if (verify && !entryByValue(v)) {
        std::string text = std::string("Node '") + name() + "': value " + std::to_string(v) + " has no entry";
        GENICAM_THROW(OutOfRangeException, text.c_str());
    }
    return v;
}

IEnumEntry* EnumerationNode::GetEntryByName(const gcstring& symbolic)
{
    // Returns the first entry whose name matches exactly, whether it is available or not.
    for (EnumEntryNode* e : m_entries)
        if (symbolic == e->symbolic())
            return e;
    return nullptr;
}

IEnumEntry* EnumerationNode::GetEntry(int64_t v) { return entryByValue(v); }

IEnumEntry* EnumerationNode::GetCurrentEntry(bool verify, bool ignoreCache)
{
    AutoLock lock(map().GetLock());
    // The map lock is taken again inside GetIntValue, so it must allow the same thread to take it
    // again. The result is null when the value has no entry and verify is off.
    return entryByValue(GetIntValue(verify, ignoreCache));
}

gcstring EnumerationNode::ToString(bool verify, bool ignoreCache)
{
    AutoLock lock(map().GetLock());
    int64_t v = GetIntValue(verify, ignoreCache);
    EnumEntryNode* e = entryByValue(v);
    // A value with no entry throws here even without verify.
    if (!e) {
        std::string text = std::string("Node '") + name() + "': value " + std::to_string(v) + " has no entry";
        GENICAM_THROW(OutOfRangeException, text.c_str());
    }
    return e->symbolic();
}

void EnumerationNode::FromString(const gcstring& symbolic, bool verify)
{
    AutoLock lock(map().GetLock());
    auto e = static_cast<EnumEntryNode*>(GetEntryByName(symbolic));
    if (!e) {
        std::string text = std::string("Node '") + name() + "' has no entry '" + symbolic.str() + "'";
        GENICAM_THROW(InvalidArgumentException, text.c_str());
    }
    if (verify && !IsAvailable(e->GetAccessMode())) {
        std::string text = std::string("Entry '") + symbolic.str() + "' of node '" + name() + "' is not available";
        GENICAM_THROW(AccessException, text.c_str());
    }
    // SetIntValue locks and checks the entry again, so without verify an unavailable entry is
    // still written.
    SetIntValue(e->value(), verify);
}

// ---- String

bool StringNode::configureElement(const char* tag, pugi::xml_node el)
{
    if (!std::strcmp(tag, "Value")) {
        m_value = el.text().get();
    } else if (!std::strcmp(tag, "pValue")) {
        // pValue must name a string node unless the reference is still unresolved, in which case
        // m_target stays null for now.
        m_targetNode = ref(el);
        m_target = dynamic_cast<IString*>(m_targetNode);
        if (!m_target && m_unresolved.empty())
            throwBad("pValue does not name a string node");
    } else {
        return NodeBase::configureElement(tag, el);
    }
    return true;
}

// The target's access mode, or RW for an inline value.
EAccessMode StringNode::baseAccessMode() const { return m_targetNode ? m_targetNode->GetAccessMode() : RW; }

gcstring StringNode::GetValue(bool verify, bool ignoreCache)
{
    AutoLock lock(map().GetLock());
    requireReadable();
    EvalGuard g(*this);
    // The target's value, or a copy of the inline value.
    return m_target ? m_target->GetValue(verify, ignoreCache) : gcstring(m_value);
}

void StringNode::SetValue(const gcstring& value, bool verify)
{
    AutoLock lock(map().GetLock());
    requireWritable();
    {
        EvalGuard g(*this);
        if (m_target)
            m_target->SetValue(value, verify);
        else
            m_value = value.str();
    }
    // Change notification comes after the guard ends, for the target and inline paths alike.
    changed();
}

int64_t StringNode::GetMaxLength()
{
    AutoLock lock(map().GetLock());
    // The target's limit, or 65535 for an inline value.
    return m_target ? m_target->GetMaxLength() : 65535;
}

} // namespace lmgenapi
