// What the stand-ins for Qt's functions share: the sanitizer's annotation interface, and Qt's own
// function behind a stand-in.
#ifndef TSAN_SHIM_H
#define TSAN_SHIM_H

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
void __tsan_mutex_destroy(void* addr, unsigned flags);
void __tsan_mutex_pre_lock(void* addr, unsigned flags);
int __tsan_mutex_post_lock(void* addr, unsigned flags, int recursion);
int __tsan_mutex_pre_unlock(void* addr, unsigned flags);
void __tsan_mutex_post_unlock(void* addr, unsigned flags);
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}

// Qt's own definition of a function this library stands in for (by its mangled name).
template <class Fn>
Fn Real(const char* name) {
    void* p = dlvsym(RTLD_NEXT, name, "Qt_5");
    if (!p) {
        std::fprintf(stderr, "LmTsanQtLocks: %s not found in Qt\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(p);
}

#endif
