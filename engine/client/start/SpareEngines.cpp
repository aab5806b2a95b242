// This process's template server and the spares it keeps ready.
#include "SpareEngines.h"
#include "engine_facts.h"

#include "CallerState.h"
#include "SpareMessages.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tellurix {
namespace {

// Default for TELLURIX_ENV_IDLE_ENGINES.
constexpr int kDefaultCount = 1;
// How long a wait for the template's answer sleeps between looks at the break check.
constexpr int kSliceMs = TELLURIX_WAIT_SLICE_MS;
// How long a template that was asked to end gets before it is killed.
constexpr auto kEndGrace = std::chrono::milliseconds(200);

int countFromEnvironment() {
  const char *text = std::getenv(TELLURIX_ENV_IDLE_ENGINES);
  if (!text) return kDefaultCount;
  char *end = nullptr;
  const long given = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || given < 0 || given > spare::kMaxSpares) return kDefaultCount;
  return static_cast<int>(given);
}

// Variables that programs (the loader, the C library, Octave and the libraries it loads) read
// when they start, or that the server sets for itself: a change means a new template.
bool readAtStart(const std::string &name) {
  static const char *const prefixes[] = {"LD_",  "GLIBC_", "MALLOC_", "OCTAVE_", "LC_",
                                         "OMP_", "OPENBLAS_", "GOTO", "XDG_", "GNUPLOT",
                                         "GNUTERM", "FFTW"};
  static const char *const names[] = {"LANG", "LANGUAGE", "HOME", "PATH", "TERM", "TZ",
                                      "TMPDIR", "DISPLAY", "PAGER", "EDITOR", "SHELL",
                                      "INFO_FILE", "INFO_PROGRAM", "USER", "LOGNAME"};
  for (const char *prefix : prefixes)
    if (name.rfind(prefix, 0) == 0) return true;
  for (const char *exact : names)
    if (name == exact) return true;
  return false;
}

std::map<std::string, std::string> byName(const std::vector<std::string> &environment) {
  std::map<std::string, std::string> variables;
  for (const std::string &entry : environment) {
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos && equals > 0)
      variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));
  }
  return variables;
}

// Our standard error for the session's server, or /dev/null when we have none.
int standardErrorToHand(bool &opened) {
  opened = ::fcntl(2, F_GETFD) < 0;
  return opened ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : 2;
}

// Waits for the template's answer in slices, asking the break check between them.
// 1: readable; 0: the deadline passed; -1: the check asked to stop.
int waitForAnswer(int fd, SpareEngines::BreakCheck check, void *context,
                  std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int got = ::poll(&ready, 1, kSliceMs);
    if (got > 0) return 1;
    if (got < 0 && errno != EINTR) return 1;  // the read shows what went wrong
    if (check && check(context)) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
  }
}

} // namespace

SpareEngines &SpareEngines::instance() {
  static auto *engines = new SpareEngines;  // never destroyed: used at exit too
  return *engines;
}

SpareEngines::SpareEngines() {
  pthread_atfork([] { instance()._lock.lock(); }, [] { instance()._lock.unlock(); },
                 forgetInChild);
}

// A child made by fork has a template of its parent's copy: it lets go of it untouched and
// counts its own sessions from none.
void SpareEngines::forgetInChild() {
  SpareEngines &engines = instance();
  if (engines._template) {
    engines._template->disown();
    delete engines._template;
    engines._template = nullptr;
  }
  if (engines._control >= 0) ::close(engines._control);
  engines._control = -1;
  engines._opened = 0;
  engines._startAsked = false;
  engines._lock.unlock();
}

bool SpareEngines::changesSinceStartLocked(std::string &changes) {
  if (_template->hasEnded() || callerState() != _startState) return false;
  const std::map<std::string, std::string> before = byName(_startEnvironment);
  const std::map<std::string, std::string> now = byName(serverEnvironment(false, false));
  changes.clear();
  auto change = [&changes](const std::string &name, const std::string *value) {
    if (readAtStart(name)) return false;
    changes += value ? name + "=" + *value : name;
    changes += '\0';
    return true;
  };
  for (const auto &[name, value] : now) {
    const auto old = before.find(name);
    if ((old == before.end() || old->second != value) && !change(name, &value)) return false;
  }
  for (const auto &[name, value] : before)
    if (!now.count(name) && !change(name, nullptr)) return false;
  return changes.size() <= spare::kMaxEnvironmentBytes;
}

int SpareEngines::countLocked() {
  if (_count < 0) _count = countFromEnvironment();
  return _count;
}

void SpareEngines::startLocked() {
  if (_template || countLocked() == 0) return;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
  auto *server = new ServerProcess;
  const bool started = server->spawnTemplate(_count, ends[1]);
  ::close(ends[1]);
  if (!started) {
    ::close(ends[0]);
    delete server;
    return;
  }
  _template = server;
  _control = ends[0];
  _startEnvironment = serverEnvironment(false, false);
  _startState = callerState();
}

void SpareEngines::endLocked() {
  if (!_template) return;
  // The template ends at the end of its socket; its spares die with it. Servers it already
  // handed to sessions go on.
  ::close(_control);
  _control = -1;
  if (!_template->reapWithin(kEndGrace)) _template->killAndReap();
  delete _template;
  _template = nullptr;
}

SpareEngines::Taken SpareEngines::take(ServerProcess &process, int &toServer, int &fromServer,
                                       int regionFd, BreakCheck check, void *context,
                                       std::chrono::steady_clock::time_point deadline) {
  std::lock_guard<std::mutex> hold(_lock);
  if (!_template) return Taken::No;
  std::string changes;
  if (countLocked() == 0 || !changesSinceStartLocked(changes)) {
    endLocked();
    return Taken::No;
  }
  int toChild[2], fromChild[2];
  if (!makeServerPipes(toChild, fromChild)) return Taken::No;
  bool errOpened = false;
  const int err = standardErrorToHand(errOpened);
  spare::SessionRequest request;
  request.withRegion = regionFd >= 0 ? 1 : 0;
  request.environmentBytes = static_cast<std::uint32_t>(changes.size());
  std::string message(reinterpret_cast<const char *>(&request), sizeof request);
  message += changes;
  const int fds[] = {toChild[0], fromChild[1], err, regionFd};
  const bool sent = err >= 0 && spare::sendWithDescriptors(_control, message.data(), message.size(),
                                                           fds, spare::kSessionFds + request.withRegion);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (errOpened && err >= 0) ::close(err);

  spare::SessionReply reply;
  std::vector<int> pidfd;
  const int ready = sent ? waitForAnswer(_control, check, context, deadline) : 0;
  const bool answered =
      ready == 1 && spare::receiveWithDescriptors(_control, &reply, sizeof reply, pidfd, 1) == 1;
  if (!answered || reply.pid <= 0 || pidfd.size() != 1) {
    // A template that does not answer in step is of no more use: the next open starts one.
    spare::closeAll(pidfd);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    endLocked();
    return ready < 0 ? Taken::Broken : Taken::No;
  }
  process.adopt(reply.pid, pidfd[0]);
  toServer = toChild[1];
  fromServer = fromChild[0];
  return Taken::Yes;
}

void SpareEngines::sessionOpening() {
  std::lock_guard<std::mutex> hold(_lock);
  if (++_opened >= 2 || _startAsked) startLocked();
}

void SpareEngines::startNow() {
  std::lock_guard<std::mutex> hold(_lock);
  _startAsked = true;
  startLocked();
}

bool SpareEngines::setCount(int count) {
  if (count < 0 || count > spare::kMaxSpares) return false;
  std::lock_guard<std::mutex> hold(_lock);
  if (count != countLocked()) endLocked();  // a template keeps the count it started with
  _count = count;
  return true;
}

int SpareEngines::count() {
  std::lock_guard<std::mutex> hold(_lock);
  return countLocked();
}

} // namespace tellurix
