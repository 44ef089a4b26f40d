// Names the map makes up (enumeration entries, implicit ports), stored back to back in large
// blocks: a description with thousands of entries should not cost thousands of allocations.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace lmgenapi {

class NameArena {
public:
    // The parts joined into one zero-terminated name that lives as long as the arena.
    const char* join(std::initializer_list<std::string_view> parts)
    {
        size_t n = 1;
        for (std::string_view p : parts)
            n += p.size();
        if (m_used + n > m_size) {
            m_size = std::max<size_t>(kBlock, n);
            m_blocks.emplace_back(new char[m_size]);
            m_used = 0;
        }
        char* out = m_blocks.back().get() + m_used;
        char* w = out;
        for (std::string_view p : parts) {
            std::memcpy(w, p.data(), p.size());
            w += p.size();
        }
        *w = '\0';
        m_used += n;
        return out;
    }

private:
    static constexpr size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_size = 0;
    size_t m_used = 0;
};

} // namespace lmgenapi
