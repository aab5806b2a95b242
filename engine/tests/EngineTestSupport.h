// What the engine tests share: clocks, waits on a condition, processes, and the transport a
// session is opened on.
#ifndef TELLURIX_ENGINE_TESTS_ENGINETESTSUPPORT_H
#define TELLURIX_ENGINE_TESTS_ENGINETESTSUPPORT_H

#include "engine_facts.h"
#include "engine.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <cerrno>
#include <signal.h>

namespace engine_test {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// True once condition holds, looking every 5 ms for up to limitSeconds; false if it never
// did. For what another process or thread gets to in its own time.
template <typename Condition> bool waitFor(Condition condition, double limitSeconds = 10) {
  const Clock::time_point start = Clock::now();
  while (!condition()) {
    if (secondsSince(start) > limitSeconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// No process has this pid any more: it ended and was reaped.
inline bool processGone(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The process has ended, reaped or not yet (a zombie).
inline bool processEnded(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t state = line.rfind(')') + 2;  // after "pid (name) "
  return state >= line.size() || line[state] == 'Z' || line[state] == 'X';
}

// The signal waits for the process to take it (for the thread or for the whole process).
inline bool signalPending(long pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
      if ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) return true;
  return false;
}

// What the last call printed, embedded NULs included.
inline std::string lastOutput(Engine *ep) {
  size_t length = 0;
  const char *text = engLastOutput(ep, &length);
  return std::string(text, length);
}

// The transports a local session can have, chosen the way a user does: through the
// environment at engOpen. Every test that picks one opens its session with openOn; a program
// whose every test runs on both is registered once per transport (tests/CMakeLists.txt), and
// transportUnderTest says which run this is.
enum class Transport { Shared, Pipe };

inline Transport transportUnderTest() {
  const char *chosen = std::getenv(TELLURIX_ENV_TRANSPORT);
  return chosen && std::strcmp(chosen, TELLURIX_TRANSPORT_PIPE) == 0 ? Transport::Pipe
                                                                     : Transport::Shared;
}

// A session on the given transport; start as engOpen takes it. The environment is as it was
// afterwards.
inline Engine *openOn(Transport transport, const char *start = nullptr) {
  const char *before = std::getenv(TELLURIX_ENV_TRANSPORT);
  const std::string saved = before ? before : "";
  ::setenv(TELLURIX_ENV_TRANSPORT, transport == Transport::Pipe ? TELLURIX_TRANSPORT_PIPE : "shared",
           1);
  Engine *engine = engOpen(start);
  if (before) ::setenv(TELLURIX_ENV_TRANSPORT, saved.c_str(), 1);
  else ::unsetenv(TELLURIX_ENV_TRANSPORT);
  return engine;
}

} // namespace engine_test

#endif
