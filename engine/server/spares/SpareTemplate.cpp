// The engine template and its spares.
//
// A spare is forked from a template that has brought Octave up and run nothing, so its
// workspace is as empty as a fresh server's. What a fork does not carry over is made again in
// the spare: Octave's signal watcher thread, the scratch directory with its remover, the
// input watch (started when the session starts). The spare also runs one statement that
// leaves nothing behind before it waits: the pages the first statements write are then its
// own copies, not the template's, so a session's first statement does not pay for them.
#include "SpareTemplate.h"

#include "SettledThreads.h"
#include "SpareMessages.h"

#include <cerrno>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tellurix {
namespace {

// The template's socket to its client.
constexpr int kClientSocketFd = 0;
// A started server's channel is on fds 3 and 4. A spare keeps its socket to the template on
// 3 and /dev/null on 4 until its session comes, so what it opens meanwhile lands above them
// and its session's channel then takes 3 and 4 too.
constexpr int kSpareSocketFd = 3;
constexpr int kChannelOutputFd = 4;
// The template's socket to its remover service, which a spare uses once and closes.
constexpr int kRemoverServiceFd = 5;
// How often an idle template or spare looks at signals Octave's watcher thread noted.
constexpr int kIdleCheckMs = 100;
// What a server shows in ps: the first 15 bytes of its program's name.
constexpr const char kServerName[] = "tellurix-engine";
// How long the template waits for Octave's signal watcher to settle before its first fork.
constexpr auto kSettleLimit = std::chrono::seconds(2);

struct Spare {
  pid_t pid{-1};
  int pidfd{-1};
  int socket{-1};  // the template's end
};

bool hasEnded(int pidfd) {
  pollfd ended{pidfd, POLLIN, 0};
  return ::poll(&ended, 1, 0) > 0;
}

void forget(Spare &spare) {
  ::close(spare.pidfd);
  if (spare.socket >= 0) ::close(spare.socket);
}

// Waits on the socket, acting on signals meanwhile; returns once something arrived.
void waitForMessage(EngineServer &server, int socket) {
  for (;;) {
    pollfd ready{socket, POLLIN, 0};
    const int got = ::poll(&ready, 1, kIdleCheckMs);
    if (got > 0 || (got < 0 && errno != EINTR)) return;  // a failure shows in the read
    if (!server.respondToIdleSignals()) server.quit(protocol::kExitDone);
  }
}

// The spare's life: ready, then a session's server.
[[noreturn]] void serveAsSpare(EngineServer &server, int socket, pid_t templatePid) {
  // A spare without a session dies with the template (and the template with its client).
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != templatePid) ::_exit(protocol::kExitDone);
  // Its own process group, as every server: a kill of the session reaches what it started.
  ::setpgid(0, 0);
  ::prctl(PR_SET_NAME, "engine-starting");
  // Nothing of the template's: its client's socket, the other spares' sockets.
  if (::dup2(socket, kSpareSocketFd) < 0) ::_exit(protocol::kExitStartFailed);
  const int nothing = ::open("/dev/null", O_RDONLY);  // not on fd 3, which is taken now
  if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(nothing, kChannelOutputFd) < 0)
    ::_exit(protocol::kExitStartFailed);
  ::close_range(kRemoverServiceFd + 1, ~0U, 0);
  socket = kSpareSocketFd;
  if (!server.prepareSpare(kRemoverServiceFd)) server.quit(protocol::kExitStartFailed);

  std::vector<int> fds;
  spare::SpareRegistered registered;
  waitForMessage(server, socket);
  if (spare::receiveWithDescriptors(socket, &registered, sizeof registered, fds, 0) != 1 ||
      registered.magic != spare::kRegisteredMagic)
    server.quit(protocol::kExitDone);
  ::prctl(PR_SET_NAME, "engine-spare");

  waitForMessage(server, socket);
  std::vector<char> request;
  if (spare::receiveRequest(socket, request, fds) != 1)
    server.quit(protocol::kExitDone);  // the template ended, or a request we cannot serve
  ::close(socket);
  ::close(kChannelOutputFd);
  // The client's environment as it is now, not as it was when the template started.
  spare::applyEnvironmentChanges(request);
  // From here on a session's server: it ends with its client's channel, not the template.
  ::prctl(PR_SET_PDEATHSIG, 0);
  ::prctl(PR_SET_NAME, kServerName);
  const int regionFd = spare::requestHeader(request).withRegion ? fds[spare::kSessionFds] : -1;
  const bool taken = server.takeSession(fds[0], fds[1], fds[2], regionFd);
  for (std::size_t i = 0; i < spare::kSessionFds; ++i) ::close(fds[i]);
  if (!taken) server.quit(protocol::kExitStartFailed);
  server.run();
}

// Each spare needs seeds of its own, as a started server has, or every spare would draw the
// same numbers. The template's generators give theirs to one spare and are seeded afresh
// after its fork, while that spare gets ready, not when the next one is wanted.
bool forkSpare(EngineServer &server, Spare &spare, bool &seedsFresh) {
  if (!seedsFresh && !server.seedNextSpare()) return false;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t self = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    serveAsSpare(server, ends[1], self);
  }
  ::close(ends[1]);
  if (pid > 0) seedsFresh = server.seedNextSpare();
  const int pidfd = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (pidfd < 0) {
    if (pid > 0) ::kill(pid, SIGKILL);
    ::close(ends[0]);
    return false;
  }
  const spare::SpareRegistered registered;
  if (!spare::sendWithDescriptors(ends[0], &registered, sizeof registered, nullptr, 0)) {
    ::kill(pid, SIGKILL);
    ::close(pidfd);
    ::close(ends[0]);
    return false;
  }
  spare = Spare{pid, pidfd, ends[0]};
  return true;
}

void dropEnded(std::deque<Spare> &spares) {
  for (auto it = spares.begin(); it != spares.end();) {
    if (hasEnded(it->pidfd)) {
      forget(*it);
      it = spares.erase(it);
    } else {
      ++it;
    }
  }
}

// Hands the session to the oldest spare and tells the client which process serves it.
void handOver(EngineServer &server, std::deque<Spare> &spares, std::vector<Spare> &serving,
              bool &seedsFresh, const std::vector<char> &request, std::vector<int> &fds) {
  spare::SessionReply reply;
  dropEnded(spares);
  Spare spare;
  if (!spares.empty()) {
    spare = spares.front();
    spares.pop_front();
  } else if (!forkSpare(server, spare, seedsFresh)) {
    spare.pid = -1;
  }
  const bool handed = spare.pid > 0 &&
                      spare::sendWithDescriptors(spare.socket, request.data(), request.size(),
                                                 fds.data(), fds.size());
  if (handed) reply.pid = spare.pid;
  spare::sendWithDescriptors(kClientSocketFd, &reply, sizeof reply, &spare.pidfd,
                             handed ? 1 : 0);
  if (spare.pid > 0) {
    ::close(spare.socket);
    spare.socket = -1;
    serving.push_back(spare);  // reaped as soon as it ends, so its client's close finds it gone
  }
  spare::closeAll(fds);
}

// Reaps the sessions' servers that ended.
void reapEnded(std::vector<Spare> &serving) {
  for (auto it = serving.begin(); it != serving.end();) {
    if (hasEnded(it->pidfd)) {
      // The pidfd goes first: the client's close returns once the pid is reaped, and by
      // then the template holds nothing of the session.
      ::close(it->pidfd);
      while (::waitpid(it->pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      it = serving.erase(it);
    } else {
      ++it;
    }
  }
}

} // namespace

void runSpareTemplate(EngineServer &server, int count) {
  if (!server.startTemplate(kRemoverServiceFd)) ::_exit(protocol::kExitStartFailed);
  ::prctl(PR_SET_NAME, "engine-template");
  // Octave's signal watcher, started with Octave, may still be starting: the first spare
  // must not inherit what it holds meanwhile. Past the limit the fork goes ahead regardless.
  waitUntilOtherThreadsWaitForSignals(kSettleLimit);
  std::deque<Spare> spares;
  std::vector<Spare> serving;  // spares handed to sessions: ours to reap when they end
  bool seedsFresh = true;       // Octave seeded the generators at its start
  for (;;) {
    dropEnded(spares);
    for (Spare spare; spares.size() < static_cast<std::size_t>(count) &&
                      forkSpare(server, spare, seedsFresh);)
      spares.push_back(spare);
    reapEnded(serving);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {  // spares that ended before their session
    }
    std::vector<pollfd> watched{{kClientSocketFd, POLLIN, 0}};
    for (const Spare &session : serving) watched.push_back({session.pidfd, POLLIN, 0});
    const int got = ::poll(watched.data(), watched.size(), kIdleCheckMs);
    if (got == 0 && !server.respondToIdleSignals()) ::_exit(protocol::kExitDone);
    if (got <= 0 || !(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    std::vector<char> request;
    std::vector<int> fds;
    const int status = spare::receiveRequest(kClientSocketFd, request, fds);
    // The client is gone: so are the spares, by their parent-death signal.
    if (status == 0) ::_exit(protocol::kExitDone);
    if (status == 1) {
      handOver(server, spares, serving, seedsFresh, request, fds);
    } else {
      const spare::SessionReply refused;
      spare::sendWithDescriptors(kClientSocketFd, &refused, sizeof refused, nullptr, 0);
    }
  }
}

} // namespace tellurix
