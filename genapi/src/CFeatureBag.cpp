/*
 * Saves and restores feature values of a node map as ordered name/value text pairs. StoreToBag
 * orders nodes by walking categories from "Root" and then adding the rest. It drops features that
 * a persistable selector selects and hands each remaining node to Writer, which writes one line
 * per selector setting followed by that setting's selected features. LoadFromBag replays the
 * parallel m_Names/m_Values lists in order, and the stream operators convert them to and from
 * text; both store and load hold the node map's lock throughout.
 */
#include <GenApi/Persistence.h>

#include <algorithm>
#include <exception>
#include <istream>
#include <ostream>
#include <sstream>

namespace GenApi_3_0 {

namespace {
const char* const kMagicLine = "# {05D8C294-F295-4dfb-9D01-096BD04049F4}";
const char* const kVersionLine = "# GenApi persistence file (version 3.0.0)";
// Integer selectors with more values than this are stored at their current value only.
constexpr int64_t kMaxSelectorValues = 256;
// Selectors at depth 8 or more, counting the top level as 0, are stored with their own value but
// without expanding what they select.
constexpr int kMaxSelectorDepth = 8;

// Only streamable RW value nodes qualify; commands, categories, ports and enumeration entries are
// excluded even then.
bool persistable(INode* n)
{
    if (!n->IsStreamable() || n->GetAccessMode() != RW)
        return false;
    EInterfaceType t = n->GetPrincipalInterfaceType();
    return t != intfICommand && t != intfICategory && t != intfIPort && t != intfIEnumEntry &&
           dynamic_cast<IValue*>(n) != nullptr;
}

// names and values alias the bag's lists; a negative limit means no limit; done holds each node
// already stored, so it is visited once unless a selector removes it again.
struct Writer {
    gcstring_vector& names;
    gcstring_vector& values;
    int64_t limit;
    const gcstring_vector* filter;
    std::vector<INode*> done;

    bool full() const { return limit >= 0 && static_cast<int64_t>(names.size()) >= limit; }
    bool filtered(INode* n) const
    {
        return filter && std::find(filter->begin(), filter->end(), n->GetName()) != filter->end();
    }
    void emit(INode* n, const gcstring& value)
    {
        if (!full()) {
            names.push_back(n->GetName());
            values.push_back(value);
        }
    }
    // The value as text, or false when it cannot be read now (an enumeration off its entries, say).
    static bool text(INode* n, gcstring& out)
    {
        try {
            out = dynamic_cast<IValue*>(n)->ToString();
            return true;
        } catch (const GenICam::GenericException&) {
            return false;
        }
    }
    // The node is marked done before its value is read, so a node that cannot be read is not
    // retried later in the walk.
    void store(INode* n, int depth)
    {
        if (full() || std::find(done.begin(), done.end(), n) != done.end() || !persistable(n) || filtered(n))
            return;
        done.push_back(n);
        auto selector = dynamic_cast<ISelector*>(n);
        FeatureList_t selected;
        if (selector && depth < kMaxSelectorDepth)
            selector->GetSelectedFeatures(selected);
        gcstring original;
        if (!text(n, original))
            return;
        if (selected.empty()) {
            emit(n, original);
            return;
        }
        // Every value of the selector, each followed by the features it selects.
        for (const gcstring& v : selectorValues(n)) {
            try {
                dynamic_cast<IValue*>(n)->FromString(v);
            } catch (const GenICam::GenericException&) {
                continue;
            }
            emit(n, v);
            for (IValue* f : selected) {
                INode* fn = f->GetNode();
                if (!persistable(fn) || filtered(fn))
                    continue;
                // Removing the feature from done lets it be stored again under each selector
                // value.
                auto nested = std::find(done.begin(), done.end(), fn);
                if (nested != done.end())
                    done.erase(nested);
                store(fn, depth + 1);
            }
        }
        // An exception from restoring the original value is not caught and leaves StoreToBag.
        dynamic_cast<IValue*>(n)->FromString(original);
        emit(n, original);
    }
    static gcstring_vector selectorValues(INode* n)
    {
        gcstring_vector out;
        if (auto e = dynamic_cast<IEnumeration*>(n)) {
            e->GetSymbolics(out);
        } else if (auto i = dynamic_cast<IInteger*>(n)) {
            int64_t mn = i->GetMin(), mx = i->GetMax(), inc = std::max<int64_t>(1, i->GetInc());
            // Increments below 1 become 1, so there is no division by zero or endless loop, and
            // the unsigned difference cannot overflow. A quotient under 256 allows at most 256
            // values, e.g. 0..255 step 1.
            if (mx >= mn && (static_cast<uint64_t>(mx) - static_cast<uint64_t>(mn)) / static_cast<uint64_t>(inc) <
                                static_cast<uint64_t>(kMaxSelectorValues))
                for (int64_t v = mn; v <= mx; v += inc) {
                    out.push_back(std::to_string(v).c_str());
                    // Stops before v + inc could pass mx and overflow; e.g. 0..10 step 4 yields 0,
                    // 4, 8 and breaks at 8 since 10 - 8 < 4.
                    if (mx - v < inc)
                        break;
                }
            else
                out.push_back(i->ToString());
        } else if (auto v = dynamic_cast<IValue*>(n)) {
            out.push_back(v->ToString());
        }
        return out;
    }
};

// Depth-first from Root: leaves go into order, every visited node including categories goes into
// seen, and repeats or levels past 64 are ignored.
void walkCategories(INode* n, std::vector<INode*>& order, std::vector<INode*>& seen, int depth)
{
    if (!n || depth > 64 || std::find(seen.begin(), seen.end(), n) != seen.end())
        return;
    seen.push_back(n);
    if (n->GetPrincipalInterfaceType() != intfICategory) {
        order.push_back(n);
        return;
    }
    NodeList_t children;
    n->GetChildren(children);
    for (INode* c : children)
        walkCategories(c, order, seen, depth + 1);
}

std::string chomp(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}
} // namespace

CFeatureBag::CFeatureBag(const gcstring& BagName) : m_BagName(BagName) {}

void CFeatureBag::Clear()
{
    m_Names.clear();
    m_Values.clear();
}

int64_t CFeatureBag::StoreToBag(INodeMap* pNodeMap, int MaxNumPersistSkriptEntries, gcstring_vector* pFeatureFilter)
{
    if (!pNodeMap)
        GENICAM_THROW(InvalidArgumentException, "Node map is NULL");
    AutoLock lock(pNodeMap->GetLock());
    Clear();
    std::vector<INode*> order, seen;
    walkCategories(pNodeMap->GetNode("Root"), order, seen, 0);
    NodeList_t all;
    pNodeMap->GetNodes(all);
    for (INode* n : all)
        if (std::find(seen.begin(), seen.end(), n) == seen.end())
            order.push_back(n);
    // Features a selector selects are stored with their selector, not on their own.
    std::vector<INode*> selectedBySomeone;
    // Only persistable selectors count, so a feature whose selector is not stored is saved on its
    // own.
    for (INode* n : all)
        if (auto s = dynamic_cast<ISelector*>(n); s && s->IsSelector() && persistable(n)) {
            FeatureList_t selected;
            s->GetSelectedFeatures(selected);
            for (IValue* v : selected)
                selectedBySomeone.push_back(v->GetNode());
        }
    Writer w{m_Names, m_Values, MaxNumPersistSkriptEntries, pFeatureFilter, {}};
    for (INode* n : order)
        if (std::find(selectedBySomeone.begin(), selectedBySomeone.end(), n) == selectedBySomeone.end())
            w.store(n, 0);
    return static_cast<int64_t>(m_Names.size());
}

bool CFeatureBag::LoadFromBag(INodeMap* pNodeMap, bool Verify, gcstring_vector* pErrorList)
{
    if (!pNodeMap)
        GENICAM_THROW(InvalidArgumentException, "Node map is NULL");
    AutoLock lock(pNodeMap->GetLock());
    // Every line is tried even after a failure; only GenICam exceptions are caught here.
    bool ok = true;
    std::exception_ptr first;
    for (size_t i = 0; i < m_Names.size(); ++i) {
        try {
            // A missing node and a node without IValue both give a null pointer here and are
            // reported as the same PropertyException.
            auto v = dynamic_cast<IValue*>(pNodeMap->GetNode(m_Names[i]));
            if (!v) {
                std::string text = "Feature '" + m_Names[i].str() + "' is not present";
                GENICAM_THROW(PropertyException, text.c_str());
            }
            v->FromString(m_Values[i], Verify);
        } catch (const GenICam::GenericException& e) {
            ok = false;
            if (pErrorList)
                pErrorList->push_back(m_Names[i] + ": " + e.GetDescription());
            else if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
    return ok;
}

gcstring CFeatureBag::ToString() const
{
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::ostream& operator<<(std::ostream& os, const CFeatureBag& bag)
{
    // Reading splits each line at its first tab, so a value may hold tabs but a name may not, and
    // neither may hold a newline.
    os << kMagicLine << "\n" << kVersionLine << "\n# " << bag.m_BagName.str() << "\n";
    for (size_t i = 0; i < bag.m_Names.size(); ++i)
        os << bag.m_Names[i].str() << "\t" << bag.m_Values[i].str() << "\n";
    return os;
}

std::istream& operator>>(std::istream& is, CFeatureBag& bag)
{
    std::string line;
    if (!std::getline(is, line) || chomp(line) != kMagicLine)
        GENICAM_THROW(RuntimeException, "Not a feature file: the first line lacks the format's magic GUID");
    bag.Clear();
    // The magic line counts as comment 1, so the version line is 2 and the third '#' line supplies
    // the bag name; later comment lines are skipped.
    int comment = 1;
    while (std::getline(is, line)) {
        line = chomp(line);
        if (line.empty())
            continue;
        if (line[0] == '#') {
            if (++comment == 3)
                bag.m_BagName = line.size() > 2 ? line.substr(2) : std::string();
            continue;
        }
        size_t tab = line.find('\t');
        bag.m_Names.push_back(line.substr(0, tab));
        bag.m_Values.push_back(tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
    // getline sets failbit at end of input; it is cleared so the caller sees a usable stream, with
    // eofbit kept.
    is.clear(is.rdstate() & ~std::ios::failbit);
    return is;
}

} // namespace GenApi_3_0
