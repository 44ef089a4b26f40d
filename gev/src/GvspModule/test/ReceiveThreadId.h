// The receive thread's id, for tests that hold that thread up or signal it.
#pragma once
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace lm {
namespace gvsp {
namespace test {

// Read from the line the thread logs when it starts: give Sink and this
// object to the receiver's SetLogSink before the start.
class ReceiveThreadId {
 public:
  static void Sink(int, const char* text, void* self) {
    int tid = 0;
    if (std::sscanf(text, "GVSP GVSPThread Start, ThreadId[%d]", &tid) == 1)
      static_cast<ReceiveThreadId*>(self)->m_tid.store(tid);
  }
  // Waits a while for the line; 0 when it never came.
  int Wait() const {
    for (int i = 0; i < 5000 && !m_tid; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_tid;
  }
  // Puts the thread on the calling thread's CPU (*one), where a real-time
  // thread can hold it up; false when it never said its id or cannot move.
  bool PinToThisCpu(cpu_set_t* one) const {
    CPU_ZERO(one);
    CPU_SET(sched_getcpu(), one);
    const int tid = Wait();
    return tid && sched_setaffinity(tid, sizeof *one, one) == 0;
  }

 private:
  std::atomic<int> m_tid{0};
};

}  // namespace test
}  // namespace gvsp
}  // namespace lm
