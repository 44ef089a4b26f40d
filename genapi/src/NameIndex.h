// Node lookup by name: an open-addressing table over names that live in the description buffer.
// Building a map of tens of thousands of nodes does one insert per node and one lookup per
// reference, so this is on the critical path of loading.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace lmgenapi {

class NodeBase;
// The name a node is indexed under (defined with the node).
const char* nodeName(const NodeBase* n);

class NameIndex {
public:
    void reserve(size_t n)
    {
        size_t cap = 16;
        while (cap < n * 2)
            cap <<= 1;
        if (cap > m_slots.size())
            rehash(cap);
    }
    // False when the name is taken already.
    bool insert(std::string_view key, NodeBase* node)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        uint64_t h = hashOf(key);
        size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = m_slots[i];
            if (!s.node) {
                s = Slot{h, node};
                ++m_count;
                return true;
            }
            if (s.hash == h && equal(s, key))
                return false;
        }
    }
    NodeBase* find(std::string_view key) const
    {
        if (m_slots.empty())
            return nullptr;
        uint64_t h = hashOf(key);
        size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (!s.node)
                return nullptr;
            if (s.hash == h && equal(s, key))
                return s.node;
        }
    }

private:
    // Small slots keep the table in cache; the name itself is only read on a full hash match.
    struct Slot {
        uint64_t hash = 0;
        NodeBase* node = nullptr;
    };
    static uint64_t hashOf(std::string_view key)
    {
        uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (char c : key)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h ^ (h >> 29);
    }
    static bool equal(const Slot& s, std::string_view key)
    {
        const char* name = nodeName(s.node);
        return std::strncmp(name, key.data(), key.size()) == 0 && name[key.size()] == '\0';
    }
    void rehash(size_t cap)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(cap, Slot{});
        size_t mask = cap - 1;
        for (const Slot& s : old)
            if (s.node) {
                size_t i = s.hash & mask;
                while (m_slots[i].node)
                    i = (i + 1) & mask;
                m_slots[i] = s;
            }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

} // namespace lmgenapi
