/*
 * Keeps closed transport handles paired with their destroy functions, and destroys them all on
 * request, on move-assignment or when the holder goes away.
 */
#include "CRetiredTransports.h"

CRetiredTransports& CRetiredTransports::operator=(CRetiredTransports&& other) noexcept {
    if (this != &other) {
        // The handles already held are destroyed first, so none is dropped when the list is
        // replaced.
        DestroyAll();
        m_handles = std::move(other.m_handles);
        other.m_handles.clear();
    }
    return *this;
}

void CRetiredTransports::Add(void* handle, Destroy destroy) {
    if (!handle) return;
    try {
        m_handles.emplace_back(handle, destroy);
    } catch (...) {
        destroy(handle);
    }
}

void CRetiredTransports::DestroyAll() {
    std::vector<std::pair<void*, Destroy>> handles;
    handles.swap(m_handles);
    for (const auto& [handle, destroy] : handles) destroy(handle);
}
