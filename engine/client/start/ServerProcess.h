// The engine server process seen from the client: started from a start command with its
// standard input and output on two pipes, then reaped or killed.
#ifndef TELLURIX_ENGINE_SERVERPROCESS_H
#define TELLURIX_ENGINE_SERVERPROCESS_H

#include "StartCommand.h"

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tellurix {

// The environment a local server gets: the caller's, with what the engine adds. watchParent
// names this process as the one whose death ends the server; withRegion names the fd a
// shared region is handed at.
std::vector<std::string> serverEnvironment(bool watchParent, bool withRegion);
// The two pipes of a server's channel (close-on-exec, above the standard descriptors, the
// client's ends enlarged): the server reads toServer[0] and writes fromServer[1].
bool makeServerPipes(int toServer[2], int fromServer[2]);

class ServerProcess {
public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;

  // Starts the command; toServer and fromServer get our ends of its input and output
  // (close-on-exec, above the standard descriptors). A regionFd of 0 or more is handed to a
  // local server as its fd 3, named in its environment. False when it could not be started.
  bool spawn(const StartCommand &command, int &toServer, int &fromServer, int regionFd = -1);
  // Starts the bundled server as a template keeping `spares` spare servers ready; its
  // fd 0 is controlFd (our socket's other end, which the caller closes after).
  bool spawnTemplate(int spares, int controlFd);
  // A server this process did not start itself (a spare forked by a template), known by its
  // pid and a pidfd, which this object now owns.
  void adopt(pid_t pid, int pidfd);
  // Waits up to grace for the process to end; true once it is reaped.
  bool reapWithin(std::chrono::steady_clock::duration grace);
  // Kills the process and its process group, and reaps it.
  void killAndReap();
  // True when it has ended (reaps it if so), without waiting.
  bool hasEnded();
  // This process's copy of a session inherited across fork: the server is not our child.
  void disown();

private:
  bool start(const std::vector<std::string> &argv, StartKind kind, int in, int out, int regionFd,
             bool bindNow = false);
  // For an adopted server: waits up to timeoutMs (-1: for ever) for it to end.
  bool pidfdEnded(int timeoutMs);
  // For an adopted server that ended: waits until its template has reaped it (its pid no
  // longer names it), as a close promises; false when grace ran out first.
  bool adoptedReapedWithin(std::chrono::steady_clock::duration grace);

  pid_t _child{-1};  // the process we started: the server, a shell or ssh
  bool _reaped{true};
  int _pidfd{-1};  // an adopted server's: it is not our child, its template reaps it
  std::string _startTime;  // an adopted server's start time, which tells its pid from a reuse
};

} // namespace tellurix

#endif
