// Waiting until a process's other threads are asleep, from what /proc/self/task shows.
#include "SettledThreads.h"

#include <fstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tellurix {
namespace {

// How long a wait sleeps between looks.
constexpr auto kLookInterval = std::chrono::milliseconds(1);

// /proc/self/task/<tid>/syscall starts with the number of the system call the thread sleeps
// in, -1 when it is blocked outside one, or "running".
bool sleepsInSigwait(const std::string &task) {
  std::ifstream state("/proc/self/task/" + task + "/syscall");
  std::string call;
  if (!(state >> call)) return true;  // ended meanwhile, or /proc will not tell
  return call == std::to_string(SYS_rt_sigtimedwait);
}

// 1: every other thread sleeps in sigwait; 0: one does not yet; -1: /proc cannot tell.
int otherThreadsWaitForSignals() {
  DIR *tasks = ::opendir("/proc/self/task");
  if (!tasks) return -1;
  const std::string self = std::to_string(::syscall(SYS_gettid));
  int answer = 1;
  while (const dirent *task = ::readdir(tasks)) {
    const std::string name = task->d_name;
    if (name == "." || name == ".." || name == self) continue;
    if (!sleepsInSigwait(name)) {
      answer = 0;
      break;
    }
  }
  ::closedir(tasks);
  return answer;
}

} // namespace

bool waitUntilOtherThreadsWaitForSignals(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const int settled = otherThreadsWaitForSignals();
    if (settled != 0) return settled == 1;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLookInterval);
  }
}

} // namespace tellurix
