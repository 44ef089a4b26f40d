// The storage of destroyed handle objects, kept for the life of the registry. No later handle
// is then ever given a destroyed one's address, so a stale handle (a second destroy in a
// user's clean-up) finds no handle instead of a camera made since. The objects themselves are
// destroyed at once; under the address sanitizer their storage stays poisoned.
#ifndef CRETIREDHANDLES_H
#define CRETIREDHANDLES_H

#include <cstddef>
#include <new>
#include <vector>

class CRetiredHandles {
public:
    CRetiredHandles() = default;
    ~CRetiredHandles();
    CRetiredHandles(const CRetiredHandles&) = delete;
    CRetiredHandles& operator=(const CRetiredHandles&) = delete;

    // Destroys an object made with new and keeps its storage. One writer at a time (the
    // registry's creators and destroyers hold its mutex).
    template <class T>
    void Retire(T* object) {
        object->~T();
        Keep(object, sizeof(T), &Free<T>);
    }

    size_t Count() const { return m_entries.size(); }

private:
    using FreeFn = void (*)(void*);
    struct Entry {
        void* storage;
        size_t size;
        FreeFn free;
    };

    template <class T>
    static void Free(void* storage) {
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            ::operator delete(storage, std::align_val_t(alignof(T)));
        else
            ::operator delete(storage);
    }

    // Frees the storage at once when the list cannot grow.
    void Keep(void* storage, size_t size, FreeFn free);

    std::vector<Entry> m_entries;
};

#endif
