#include "SigpipeGuard.h"

#include <cerrno>
#include <ctime>

#include <pthread.h>

namespace tellurix {

SigpipeGuard::SigpipeGuard() {
  sigemptyset(&_pipeOnly);
  sigaddset(&_pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &_pipeOnly, &_previous);
  // Only a SIGPIPE the caller itself kept blocked can be pending already: leave that one.
  if (sigismember(&_previous, SIGPIPE) == 1) {
    sigset_t pending;
    sigpending(&pending);
    _wasPending = sigismember(&pending, SIGPIPE) == 1;
  }
}

SigpipeGuard::~SigpipeGuard() {
  if (_raised && !_wasPending) {
    const timespec zero{0, 0};
    while (sigtimedwait(&_pipeOnly, nullptr, &zero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &_previous, nullptr);
}

void SigpipeGuard::noteFailure() {
  if (errno == EPIPE) _raised = true;
}

} // namespace tellurix
