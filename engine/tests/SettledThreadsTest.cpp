// The template's wait before its first fork: it must not call a process settled while another
// thread of it runs or sleeps anywhere but in sigwait, and must see it once that thread does.
#include "SettledThreads.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using tellurix::waitUntilOtherThreadsWaitForSignals;

// What the other thread does until it is told to end.
enum class Activity { Spins, ReadsAPipe, WaitsForASignal };

// A thread doing `activity` for the length of a test; ended again at the end of its scope.
class OtherThread {
public:
  explicit OtherThread(Activity activity) : _activity(activity) {
    if (::pipe(_pipe) != 0) throw std::runtime_error("pipe");
    _thread = std::thread([this] { run(); });
    while (!_started) std::this_thread::yield();
  }
  ~OtherThread() {
    _end = true;
    if (_activity == Activity::WaitsForASignal) ::pthread_kill(_thread.native_handle(), SIGUSR1);
    if (::write(_pipe[1], "x", 1) != 1) ADD_FAILURE() << "could not wake the reader";
    _thread.join();
    ::close(_pipe[0]);
    ::close(_pipe[1]);
  }

private:
  void run() {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    _started = true;
    char byte;
    switch (_activity) {
    case Activity::Spins:
      while (!_end) {
      }
      break;
    case Activity::ReadsAPipe:
      if (::read(_pipe[0], &byte, 1) != 1) ADD_FAILURE() << "the read failed";
      break;
    case Activity::WaitsForASignal:
      int caught;
      ::sigwait(&usr1, &caught);
      break;
    }
  }

  Activity _activity;
  int _pipe[2]{-1, -1};
  std::atomic<bool> _started{false}, _end{false};
  std::thread _thread;
};

TEST(SettledThreadsTest, AProcessWithNoOtherThreadIsSettled) {
  EXPECT_TRUE(waitUntilOtherThreadsWaitForSignals(0ms));
}

TEST(SettledThreadsTest, OnlyAThreadInSigwaitCountsAsSettled) {
  const struct {
    Activity activity;
    bool settled;
  } cases[] = {
      {Activity::Spins, false},
      {Activity::ReadsAPipe, false},
      {Activity::WaitsForASignal, true},
  };
  for (const auto &c : cases) {
    OtherThread other(c.activity);
    // Long enough for the thread to reach where it stays.
    EXPECT_EQ(waitUntilOtherThreadsWaitForSignals(300ms), c.settled)
        << "activity " << static_cast<int>(c.activity);
  }
}

TEST(SettledThreadsTest, TheWaitEndsOnlyOnceTheStartingThreadSleepsInSigwait) {
  std::atomic<bool> reachedSigwait{false};
  std::thread late([&reachedSigwait] {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    const auto busyUntil = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < busyUntil) {
    }
    reachedSigwait = true;
    int caught;
    ::sigwait(&usr1, &caught);
  });
  const bool settled = waitUntilOtherThreadsWaitForSignals(10s);
  const bool reached = reachedSigwait;
  ::pthread_kill(late.native_handle(), SIGUSR1);
  late.join();
  EXPECT_TRUE(settled);
  EXPECT_TRUE(reached);
}

} // namespace
