/*
 * Forwards CLock's calls to a recursive mutex, so one thread may lock repeatedly.
 */
#include <GenApi/Synch.h>

namespace GenApi_3_0 {

CLock::CLock() = default;
CLock::~CLock() = default;
void CLock::Lock() { m_mutex.lock(); }
void CLock::Unlock() { m_mutex.unlock(); }
bool CLock::TryLock() { return m_mutex.try_lock(); }

} // namespace GenApi_3_0
