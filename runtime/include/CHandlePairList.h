// Append-only list of (handle, item) pairs, kept in insertion order, each with the object its
// handle stands for. Pairs are never removed, only their handle and object rewritten, so
// readers walk it without a lock while one writer (holding the registry mutex) appends: a new
// pair is complete before it is linked in with release ordering.
#ifndef CHANDLEPAIRLIST_H
#define CHANDLEPAIRLIST_H

#include <atomic>
#include <cstddef>
#include <new>

template <class Item>
class CHandlePairList {
public:
    struct Pair {
        std::atomic<void*> handle{nullptr};
        std::atomic<void*> object{nullptr};  // written before the handle that publishes it
        Item* item = nullptr;
        std::atomic<Pair*> next{nullptr};
    };

    CHandlePairList() = default;
    CHandlePairList(const CHandlePairList&) = delete;
    CHandlePairList& operator=(const CHandlePairList&) = delete;
    ~CHandlePairList() {
        Pair* p = m_head.load(std::memory_order_acquire);
        while (p) {
            Pair* next = p->next.load(std::memory_order_acquire);
            delete p->item;
            delete p;
            p = next;
        }
    }

    // Writer only: the first pair that is free and has an item.
    Pair* FirstFree() const {
        for (Pair* p = Head(); p; p = Next(p))
            if (p->handle.load(std::memory_order_relaxed) == nullptr && p->item) return p;
        return nullptr;
    }

    // Writer only. Returns false when the pair cannot be allocated.
    bool Append(void* handle, void* object, Item* item) {
        Pair* p = new (std::nothrow) Pair;
        if (!p) return false;
        p->object.store(object, std::memory_order_relaxed);
        p->handle.store(handle, std::memory_order_relaxed);
        p->item = item;
        if (m_tail)
            m_tail->next.store(p, std::memory_order_release);
        else
            m_head.store(p, std::memory_order_release);
        m_tail = p;
        return true;
    }

    Pair* FindHandle(const void* handle) const {
        if (!handle) return nullptr;
        for (Pair* p = Head(); p; p = Next(p))
            if (p->handle.load(std::memory_order_acquire) == handle) return p;
        return nullptr;
    }

    Pair* FindItem(const Item* item) const {
        if (!item) return nullptr;
        for (Pair* p = Head(); p; p = Next(p))
            if (p->item == item) return p;
        return nullptr;
    }

    size_t Count() const {
        size_t n = 0;
        for (Pair* p = Head(); p; p = Next(p)) ++n;
        return n;
    }

private:
    Pair* Head() const { return m_head.load(std::memory_order_acquire); }
    static Pair* Next(Pair* p) { return p->next.load(std::memory_order_acquire); }

    std::atomic<Pair*> m_head{nullptr};
    Pair* m_tail = nullptr;
};

#endif
