// The spare engines of this process: a template server that has started Octave once and keeps
// spare servers forked from it, each ready for a local session (engOpen(NULL) or "").
//
// It starts with the process's second local session, or when asked (startNow, engWarmUp), never
// when the count of spare engines is 0. A spare is used only while what the opening thread would
// hand a started server (working directory, umask, credentials, limits, nice value,
// affinity, ...: callerState) and the environment variables that programs read when they
// start are as they were when the template started; the spare takes on every other change
// of the environment. Otherwise the template is ended, the open starts a server as it always did,
// and a new template starts beside it.
#ifndef TELLURIX_ENGINE_SPAREENGINES_H
#define TELLURIX_ENGINE_SPAREENGINES_H

#include "ServerProcess.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace tellurix {

class SpareEngines {
public:
  using BreakCheck = int (*)(void *context);
  enum class Taken { Yes, No, Broken };

  // The one of this process.
  static SpareEngines &instance();

  // Hands a local session to a spare: on Yes, process is the spare's and toServer and
  // fromServer our ends of its channel, and the spare greets as a started server does.
  // No: there was none to be had (nothing changed). Broken: the check asked to stop.
  Taken take(ServerProcess &process, int &toServer, int &fromServer, int regionFd,
             BreakCheck check, void *context, std::chrono::steady_clock::time_point deadline);
  // A local session is opening: from the second on, the template starts if it is not there.
  void sessionOpening();
  // Starts the template now if the count allows.
  void startNow();
  // How many spares may wait ready (0 to spare::kMaxSpares); 0 ends the template.
  bool setCount(int count);
  int count();

private:
  SpareEngines();
  // The caller holds _lock.
  int countLocked();
  void startLocked();
  void endLocked();
  // The environment changes since the template started, as a request carries them; false
  // when the template no longer fits this process (it ended, the caller's state or a
  // variable read at start changed).
  bool changesSinceStartLocked(std::string &changes);
  static void forgetInChild();

  std::mutex _lock;
  int _count{-1};  // -1: not yet read from TELLURIX_IDLE_ENGINES
  int _opened{0};
  bool _startAsked{false};  // then a template that had to end is started again at the next open
  ServerProcess *_template{};
  int _control{-1};
  // What the template started with: the servers' environment and the caller's state.
  std::vector<std::string> _startEnvironment;
  std::string _startState;
};

} // namespace tellurix

#endif
