// What the streaming benchmarks measure the same way: CPU seconds of this process and of a
// simulator beside it, the median and spread of repeats, and comma-separated number lists.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace lm::bench {

inline double CpuSeconds(const rusage& u) {
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// utime + stime of this whole process.
inline double SelfCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return CpuSeconds(u);
}

// utime + stime of a whole process, all threads, from /proc; -1 when it cannot be read.
inline double ProcessCpu(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::strtoull(f.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(f.c_str(), nullptr, 10);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Stat {
  double median, lo, hi;
};

// Median (mean of the middle two for an even count), lowest and highest of f over the runs
// that succeeded (r.ok); all zero when none did.
template <class Run, class F>
Stat Summary(const std::vector<Run>& runs, F f) {
  std::vector<double> v;
  for (const Run& r : runs)
    if (r.ok) v.push_back(f(r));
  if (v.empty()) return {0, 0, 0};
  std::sort(v.begin(), v.end());
  return {v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2, v.front(), v.back()};
}

template <class Run, class F>
double Median(const std::vector<Run>& runs, F f) {
  return Summary(runs, f).median;
}

// "1500,9000" -> {1500, 9000}.
template <class T = unsigned>
std::vector<T> ParseList(const char* text) {
  std::vector<T> v;
  std::stringstream s(text);
  std::string item;
  while (std::getline(s, item, ',')) v.push_back(T(std::strtoul(item.c_str(), nullptr, 10)));
  return v;
}

}  // namespace lm::bench
