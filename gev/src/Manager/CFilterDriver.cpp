/*
 * Wraps the kernel filter driver's device node. Open gets a descriptor from the process-wide
 * opener and keeps it only if the reported interface version is supported. WriteStart sends one
 * start record. ReadFrame waits in poll slices before reading one frame. The opener and version
 * query are shared by every instance under one mutex and copied out at Open, so a replacement
 * affects only later opens.
 */
#include "CFilterDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace lmgev {

namespace {
std::mutex g_openerMutex;
CFilterDriver::Opener g_opener;
CFilterDriver::VersionQuery g_versionQuery;

uint32_t AskDriverVersion(int fd) {
    uint32_t version = 0;
    // A failed ioctl yields 0, which VersionSupported rejects.
    return ::ioctl(fd, kFilterDriverGetVersion, &version) == 0 ? version : 0;
}
}  // namespace

void CFilterDriver::SetVersionQuery(VersionQuery query) {
    std::lock_guard<std::mutex> lock(g_openerMutex);
    g_versionQuery = std::move(query);
}

void CFilterDriver::SetOpener(Opener opener) {
    std::lock_guard<std::mutex> lock(g_openerMutex);
    g_opener = std::move(opener);
}

bool CFilterDriver::Open() {
    // An already open node returns true without asking its version again.
    if (m_fd >= 0) return true;
    Opener opener;
    VersionQuery query;
    {
        std::lock_guard<std::mutex> lock(g_openerMutex);
        // Copied under the lock and called outside it, so a slow opener never blocks SetOpener.
        opener = g_opener;
        query = g_versionQuery;
    }
    m_fd = opener ? opener() : ::open(kFilterDriverNode, O_RDWR | O_CLOEXEC);
    if (m_fd < 0) return false;
    m_version = query ? query(m_fd) : AskDriverVersion(m_fd);
    // Close sets m_fd to -1, so the next line answers false.
    if (!VersionSupported(m_version)) Close();
    return m_fd >= 0;
}

void CFilterDriver::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_version = 0;
}

int32_t CFilterDriver::WriteStart(const DriverStartRecord& record) {
    if (m_fd < 0) return -1;
    ssize_t n;
    // Retried only on EINTR; the result is the byte count or -1.
    do n = ::write(m_fd, &record, sizeof(record));
    while (n < 0 && errno == EINTR);
    return static_cast<int32_t>(n);
}

int32_t CFilterDriver::ReadFrame(void* buffer, uint32_t size, const std::function<bool()>& keepWaiting, int sliceMs) {
    if (m_fd < 0) return -1;
    for (;;) {
        // Checked before every slice, so a stop is seen within sliceMs, e.g. 100 ms.
        if (!keepWaiting()) return -2;
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, sliceMs);
        if (r < 0 && errno != EINTR) return -1;
        // A timeout or an interrupted poll starts the next slice.
        if (r <= 0) continue;
        // POLLHUP is not caught here and falls through to the read.
        if (p.revents & (POLLERR | POLLNVAL)) return -1;
        ssize_t n;
        do n = ::read(m_fd, buffer, size);
        while (n < 0 && errno == EINTR);
        return static_cast<int32_t>(n);
    }
}

}  // namespace lmgev
