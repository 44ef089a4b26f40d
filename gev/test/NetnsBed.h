// A private network bed for tests that broadcast: one host namespace joined by
// veth pairs to camera namespaces, all uniquely named and torn down at the
// end. The test body runs inside the host namespace (ScopedNetns); the root
// namespace never sees a datagram.
#ifndef LM_GEV_TEST_NETNS_BED_H
#define LM_GEV_TEST_NETNS_BED_H

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace netbed {

// Starts a program (no shell); its standard output goes to outputFile when
// given, else nowhere, and its errors nowhere.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& outputFile = "") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (outputFile.empty())
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int r = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return r == 0 ? pid : -1;
}

// Runs a program to its end and returns its exit status, or -1.
inline int Run(const std::vector<std::string>& args, const std::string& outputFile = "") {
    pid_t pid = Spawn(args, outputFile);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveProgram(const char* name) {
    return Run({"sh", "-c", std::string("command -v ") + name}) == 0;
}

// Why the bed cannot run here, or empty.
inline std::string Unavailable() {
    if (geteuid() != 0) return "needs root for network namespaces";
    if (!HaveProgram("ip")) return "iproute2 missing";
    return "";
}

inline std::string IpText(uint32_t ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
           std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255);
}

// Enters a namespace for the life of the object (this thread, and threads it
// starts meanwhile), then returns to the namespace it came from.
class ScopedNetns {
public:
    explicit ScopedNetns(const std::string& name) {
        m_home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        int target = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (m_home < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
            if (target >= 0) close(target);
            throw std::runtime_error("cannot enter namespace " + name);
        }
        close(target);
    }
    ~ScopedNetns() {
        if (setns(m_home, CLONE_NEWNET) != 0) std::terminate();  // never go on in the wrong namespace
        close(m_home);
    }
    ScopedNetns(const ScopedNetns&) = delete;
    ScopedNetns& operator=(const ScopedNetns&) = delete;

private:
    int m_home = -1;
};

// Names of the interfaces of the calling thread's namespace.
inline std::set<std::string> Interfaces() {
    std::set<std::string> names;
    if (struct if_nameindex* list = if_nameindex()) {
        for (struct if_nameindex* i = list; i->if_index != 0; ++i) names.insert(i->if_name);
        if_freenameindex(list);
    }
    return names;
}

class Bed {
public:
    static constexpr uint32_t kSubnetBase = 0x0A580000;  // 10.88.0.0, one /24 per link

    // cameras: number of veth links (each to its own camera namespace).
    explicit Bed(int links, int mtu = 1500) {
        try {
            Build(links, mtu);
        } catch (...) {
            Teardown();
            throw;
        }
    }
    ~Bed() { Teardown(); }
    Bed(const Bed&) = delete;
    Bed& operator=(const Bed&) = delete;

private:
    void Build(int links, int mtu) {
        static int counter = 0;
        m_tag = "lg" + std::to_string(getpid() % 100000) + "x" + std::to_string(counter++);
        m_host = m_tag + "h";
        Must({"ip", "netns", "add", m_host});
        m_namespaces.push_back(m_host);
        Must({"ip", "-n", m_host, "link", "set", "lo", "up"});
        for (int k = 0; k < links; ++k) {
            const std::string cam = m_tag + "c" + std::to_string(k);
            Must({"ip", "netns", "add", cam});
            m_namespaces.push_back(cam);
            Must({"ip", "-n", cam, "link", "set", "lo", "up"});
            const std::string hv = HostIf(k), cv = CamIf(k);
            Must({"ip", "link", "add", hv, "netns", m_host, "type", "veth", "peer", "name", cv, "netns", cam});
            Must({"ip", "-n", m_host, "addr", "add", IpText(HostIp(k)) + "/24", "brd", "+", "dev", hv});
            Must({"ip", "-n", cam, "addr", "add", IpText(CamIp(k)) + "/24", "brd", "+", "dev", cv});
            Must({"ip", "-n", m_host, "link", "set", hv, "mtu", std::to_string(mtu), "up"});
            Must({"ip", "-n", cam, "link", "set", cv, "mtu", std::to_string(mtu), "up"});
        }
    }
    void Teardown() {
        for (pid_t pid : m_children) StopChild(pid);
        m_children.clear();
        for (const std::string& ns : m_namespaces) Run({"ip", "netns", "del", ns});
        m_namespaces.clear();
    }

    static void StopChild(pid_t pid) {
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

public:
    // Stops a program this bed started, before teardown.
    void Stop(pid_t pid) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            if (m_children[i] != pid) continue;
            StopChild(pid);
            m_children.erase(m_children.begin() + static_cast<long>(i));
            return;
        }
    }

    const std::string& HostNs() const { return m_host; }
    std::string CamNs(int k) const { return m_tag + "c" + std::to_string(k); }
    std::string HostIf(int k) const { return m_tag + "h" + std::to_string(k); }
    std::string CamIf(int k) const { return m_tag + "c" + std::to_string(k); }
    static uint32_t HostIp(int k) { return kSubnetBase + (static_cast<uint32_t>(k) << 8) + 1; }
    static uint32_t CamIp(int k) { return kSubnetBase + (static_cast<uint32_t>(k) << 8) + 2; }

    // Starts a program inside camera namespace k; it is stopped at teardown.
    pid_t StartInCamera(int k, std::vector<std::string> args) { return StartIn(CamNs(k), std::move(args)); }

    // Starts a program inside one of the bed's namespaces; stopped at teardown.
    pid_t StartIn(const std::string& ns, std::vector<std::string> args) {
        std::vector<std::string> full{"ip", "netns", "exec", ns};
        full.insert(full.end(), args.begin(), args.end());
        pid_t pid = Spawn(full);
        if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
        m_children.push_back(pid);
        return pid;
    }

    // Waits until something listens on UDP port in camera namespace k.
    bool WaitUdpListener(int k, uint16_t port, double seconds = 5.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        const std::string filter = "sport = :" + std::to_string(port);
        while (std::chrono::steady_clock::now() < until) {
            if (Run({"sh", "-c", "ip netns exec " + CamNs(k) + " ss -H -uln '" + filter + "' | grep -q ."}) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Only loopback and this bed's own links may exist where the test runs.
    bool HostNamespaceIsPrivate() const {
        for (const std::string& name : Interfaces())
            if (name != "lo" && name.rfind(m_tag, 0) != 0) return false;
        return true;
    }

private:
    void Must(const std::vector<std::string>& args) {
        if (Run(args) != 0) throw std::runtime_error("netns bed: " + args[0] + " " + args[1] + " " + args[2] + " failed");
    }

    std::string m_tag;
    std::string m_host;
    std::vector<std::string> m_namespaces;
    std::vector<pid_t> m_children;
};

}  // namespace netbed

#endif
