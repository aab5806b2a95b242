// The engine server process seen from the client: started from a start command with its
// standard input and output on two pipes, then reaped or killed.
#ifndef TELLURIX_ENGINE_SERVERPROCESS_H
#define TELLURIX_ENGINE_SERVERPROCESS_H

#include "StartCommand.h"

#include <chrono>

#include <sys/types.h>

namespace tellurix {

class ServerProcess {
public:
  // Starts the command; toServer and fromServer get our ends of its input and output
  // (close-on-exec, above the standard descriptors). A regionFd of 0 or more is handed to a
  // local server as its fd 3, named in its environment. False when it could not be started.
  bool spawn(const StartCommand &command, int &toServer, int &fromServer, int regionFd = -1);
  // Waits up to grace for the process to end; true once it is reaped.
  bool reapWithin(std::chrono::steady_clock::duration grace);
  // Kills the process and its process group, and reaps it.
  void killAndReap();
  // True when it has ended (reaps it if so), without waiting.
  bool hasEnded();
  // This process's copy of a session inherited across fork: the server is not our child.
  void disown() { _reaped = true; }

private:
  pid_t _child{-1};  // the process we started: the server, a shell or ssh
  bool _reaped{true};
};

} // namespace tellurix

#endif
