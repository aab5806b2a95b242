// Starting, reaping and killing the engine server process.
#include "ServerProcess.h"
#include "ProcFile.h"

#include "engine_facts.h"
#include "Protocol.h"
#include "SharedRegion.h"
#include "SpareMessages.h"

#include <cerrno>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tellurix {
namespace {

// TELLURIX_ENV_PARENT_PID is set only for a local server started from the process's main
// thread: the parent-death signal follows the thread that started a child, so a server
// started from a thread that later ends must not rely on it.

// How long a kill waits for a template to reap the server it killed.
constexpr auto kAdoptedReapGrace = std::chrono::seconds(1);

bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// The start time field of /proc/PID/stat, "" when the pid names no process (reaped).
std::string startTimeOf(pid_t pid) {
  const std::string text = readProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t afterName = text.rfind(')');
  if (afterName == std::string::npos) return "";
  std::istringstream fields(text.substr(afterName + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {  // field 22 is the start time
  }
  return field;
}

// A pipe whose ends are not among fds 0-2, so the dup2 calls in the child cannot clobber one
// end with the other when the caller runs with standard descriptors closed.
bool pipeAboveStandardFds(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (ends[i] > 2) continue;
    const int moved = ::fcntl(ends[i], F_DUPFD_CLOEXEC, 3);
    ::close(ends[i]);
    ends[i] = moved;
  }
  if (ends[0] >= 0 && ends[1] >= 0) return true;
  if (ends[0] >= 0) ::close(ends[0]);
  if (ends[1] >= 0) ::close(ends[1]);
  return false;
}

} // namespace

// The caller's environment, plus glibc's transparent-huge-page malloc for the engine: the
// server's large arrays then fault in 2 MiB at a time instead of 4 KiB.
std::vector<std::string> serverEnvironment(bool watchParent, bool withRegion) {
  const std::string tunables = "GLIBC_TUNABLES=";
  const std::string hugePages = "glibc.malloc.hugetlb=1";
  const std::string parent = std::string(TELLURIX_ENV_PARENT_PID) + "=";
  const std::string region = std::string(TELLURIX_ENV_SHARED_REGION_FD) + "=";
  std::vector<std::string> variables;
  bool seen = false;
  for (char **entry = environ; entry && *entry; ++entry) {
    std::string variable = *entry;
    if (variable.rfind(parent, 0) == 0) continue;  // only ever ours to set
    if (variable.rfind(region, 0) == 0) continue;
    if (variable.rfind(tunables, 0) == 0) {
      seen = true;
      if (variable.find("glibc.malloc.hugetlb") == std::string::npos)
        variable += (variable.size() > tunables.size() ? ":" : "") + hugePages;
    }
    variables.push_back(std::move(variable));
  }
  if (!seen) variables.push_back(tunables + hugePages);
  if (watchParent) variables.push_back(parent + std::to_string(::getpid()));
  if (withRegion) variables.push_back(region + std::to_string(TELLURIX_SERVER_REGION_FD));
  return variables;
}


bool makeServerPipes(int toServer[2], int fromServer[2]) {
  if (!pipeAboveStandardFds(toServer)) return false;
  if (!pipeAboveStandardFds(fromServer)) {
    ::close(toServer[0]);
    ::close(toServer[1]);
    return false;
  }
  protocol::enlargePipe(toServer[1]);
  protocol::enlargePipe(fromServer[0]);
  return true;
}

ServerProcess::~ServerProcess() {
  if (_pidfd >= 0) ::close(_pidfd);
}

bool ServerProcess::spawn(const StartCommand &command, int &toServer, int &fromServer,
                          int regionFd) {
  int toChild[2], fromChild[2];
  if (!makeServerPipes(toChild, fromChild)) return false;
  const bool started = start(command.argv, command.kind, toChild[0], fromChild[1], regionFd);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (!started) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    return false;
  }
  toServer = toChild[1];
  fromServer = fromChild[0];
  return true;
}

bool ServerProcess::spawnTemplate(int spares, int controlFd) {
  const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nothing < 0) return false;
  const std::vector<std::string> argv = {bundledServerPath(), spare::kTemplateOption,
                                         std::to_string(spares)};
  const bool started = start(argv, StartKind::Bundled, controlFd, nothing, -1, true);
  ::close(nothing);
  return started;
}

bool ServerProcess::start(const std::vector<std::string> &args, StartKind kind, int in, int out,
                          int regionFd, bool bindNow) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  const bool local = kind == StartKind::Bundled;
  const bool withRegion = local && regionFd >= 0;
  if (withRegion) posix_spawn_file_actions_adddup2(&actions, regionFd, TELLURIX_SERVER_REGION_FD);
  // Nothing else of the caller's leaks into the engine.
  posix_spawn_file_actions_addclosefrom_np(&actions, withRegion ? TELLURIX_SERVER_REGION_FD + 1 : 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Every disposition the default and nothing blocked, whatever the caller ignores or
  // blocks: the server and what it starts (a template's spares too) begin as from login.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Its own process group: a Ctrl-C at the caller's terminal does not reach the engine.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables = serverEnvironment(local && onMainThread(), withRegion);
  // A template binds every symbol at its start, so its spares do not look symbols up one by
  // one, each in its own copy of the pages. It takes the variable out of its environment
  // again, unless it was the user's.
  if (bindNow && !std::getenv(spare::kBindNowVariable))
    variables.push_back(std::string(spare::kBindNowVariable) + "=" + spare::kBindNowOurs);
  std::vector<char *> envp;
  for (const std::string &variable : variables) envp.push_back(const_cast<char *>(variable.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int failed = kind == StartKind::Remote
                         ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                         : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) return false;
  _child = pid;
  _reaped = false;
  return true;
}

void ServerProcess::adopt(pid_t pid, int pidfd) {
  if (_pidfd >= 0) ::close(_pidfd);
  _child = pid;
  _pidfd = pidfd;
  _reaped = false;
  _startTime = startTimeOf(pid);
}

namespace {

// Asks done() until it holds, true, or grace has passed, false; the pauses between grow from
// 50 us to 5 ms, so a process that ends at once is seen at once and a slow one costs little.
template <typename Done> bool heldWithin(std::chrono::steady_clock::duration grace, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  auto pause = std::chrono::microseconds(50);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
  return true;
}

} // namespace

bool ServerProcess::adoptedReapedWithin(std::chrono::steady_clock::duration grace) {
  return heldWithin(grace,
                    [this] { return _startTime.empty() || startTimeOf(_child) != _startTime; });
}

void ServerProcess::disown() {
  _reaped = true;
  if (_pidfd >= 0) ::close(_pidfd);
  _pidfd = -1;
}

bool ServerProcess::pidfdEnded(int timeoutMs) {
  // A pidfd turns readable when its process ends; its template (or init) reaps it.
  pollfd ended{_pidfd, POLLIN, 0};
  int got;
  while ((got = ::poll(&ended, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (got != 0) _reaped = true;
  return _reaped;
}

bool ServerProcess::hasEnded() {
  if (_reaped || _child <= 0) return true;
  if (_pidfd >= 0) return pidfdEnded(0);
  int status = 0;
  const pid_t got = ::waitpid(_child, &status, WNOHANG);
  if (got == _child || (got < 0 && errno == ECHILD)) _reaped = true;
  return _reaped;
}

bool ServerProcess::reapWithin(std::chrono::steady_clock::duration grace) {
  if (_pidfd >= 0 && !_reaped)
    return pidfdEnded(static_cast<int>(
               std::chrono::duration_cast<std::chrono::milliseconds>(grace).count())) &&
           adoptedReapedWithin(grace);
  return heldWithin(grace, [this] { return hasEnded(); });
}

void ServerProcess::killAndReap() {
  if (_reaped || _child <= 0) return;
  if (_pidfd >= 0) {
    // Still running, so its pid is still its own and names its process group.
    if (!pidfdEnded(0)) ::kill(-_child, SIGKILL);
    ::syscall(SYS_pidfd_send_signal, _pidfd, SIGKILL, nullptr, 0);
    pidfdEnded(-1);
    adoptedReapedWithin(kAdoptedReapGrace);  // a stopped template would never reap it
    return;
  }
  ::kill(-_child, SIGKILL);  // the child leads its own process group
  ::kill(_child, SIGKILL);
  int status = 0;
  while (::waitpid(_child, &status, 0) < 0 && errno == EINTR) {
  }
  _reaped = true;
}

} // namespace tellurix
