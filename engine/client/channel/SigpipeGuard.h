// Keeps SIGPIPE from this thread's writes away from the caller while alive.
#ifndef TELLURIX_ENGINE_SIGPIPEGUARD_H
#define TELLURIX_ENGINE_SIGPIPEGUARD_H

#include <signal.h>

namespace tellurix {

// The signal is blocked for this thread only, and one raised by our own write is taken off
// again, so the caller's process-wide handler stays as it was.
class SigpipeGuard {
public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard &) = delete;
  SigpipeGuard &operator=(const SigpipeGuard &) = delete;
  // Call after a failed write.
  void noteFailure();

private:
  sigset_t _pipeOnly{};
  sigset_t _previous{};
  bool _wasPending{false};
  bool _raised{false};
};

} // namespace tellurix

#endif
