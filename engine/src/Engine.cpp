// Engine API: a session with an engine server process, spoken to over two pipes.
#include "engine.h"

#include "Codec.h"
#include "MxArray.h"
#include "Protocol.h"
#include "StartCommand.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace proto = tellurix::protocol;

namespace wire = tellurix::wire;

#define TELLURIX_CHECK_CLASS(name, mx, number, text, bytes) \
  static_assert(int(mx) == number && int(wire::ClassId::name) == number, "wire classes are mxClassID");
TELLURIX_WIRE_CLASSES(TELLURIX_CHECK_CLASS)
#undef TELLURIX_CHECK_CLASS

struct engine {
  pid_t child{-1};          // the process we started: the server, a shell or ssh
  int toServer{-1};
  int fromServer{-1};
  tellurix::protocol::Reader reader;
  bool alive{false};
  bool reaped{false};
  long serverPid{0};
  std::string lastOutput;
  std::string lastError;
  std::string lastErrorIdentifier;
  char *outputBuffer{};
  int outputBufferLength{0};
};

namespace {

// How long engOpen waits for the server's greeting, and engClose for the server to end.
constexpr int kStartTimeoutMs = 120000;
constexpr auto kCloseGrace = std::chrono::seconds(5);
// Empty reads tried before sleeping on a reply (about a few tens of microseconds).
constexpr int kSpinReads = 40;

// Keeps SIGPIPE from this thread's writes away from the caller while alive: the signal is
// blocked for this thread only, and one raised by our own write is taken off again, so the
// caller's process-wide handler stays as it was.
class SigpipeGuard {
public:
  SigpipeGuard() {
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
  ~SigpipeGuard() {
    if (_raised && !_wasPending) {
      const timespec zero{0, 0};
      while (sigtimedwait(&_pipeOnly, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &_previous, nullptr);
  }
  // Call after a failed write.
  void noteFailure() {
    if (errno == EPIPE) _raised = true;
  }

private:
  sigset_t _pipeOnly{};
  sigset_t _previous{};
  bool _wasPending{false};
  bool _raised{false};
};

void closeFd(int &fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The channel broke or the server ended: every later call fails at once.
void markDead(Engine *ep) {
  ep->alive = false;
  closeFd(ep->toServer);
  closeFd(ep->fromServer);
  ep->reader.reset(-1);
}

bool reapWithin(Engine *ep, std::chrono::steady_clock::duration grace) {
  if (ep->reaped || ep->child <= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(ep->child, &status, WNOHANG);
    if (got == ep->child || (got < 0 && errno == ECHILD)) {
      ep->reaped = true;
      return true;
    }
    if (got < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
}

void killAndReap(Engine *ep) {
  if (ep->reaped || ep->child <= 0) return;
  ::kill(-ep->child, SIGKILL);  // the child leads its own process group
  ::kill(ep->child, SIGKILL);
  int status = 0;
  while (::waitpid(ep->child, &status, 0) < 0 && errno == EINTR) {
  }
  ep->reaped = true;
}

bool sendFrame(Engine *ep, SigpipeGuard &guard, proto::MessageType type,
               const wire::Encoding &payload) {
  // Every caller waits for the server's reply before it lets go of what it sent.
  if (proto::writeFrame(ep->toServer, type, payload, true)) return true;
  guard.noteFailure();
  markDead(ep);
  return false;
}

// Reads the next frame header and checks that it is of the expected type.
bool receiveHeader(Engine *ep, proto::MessageType expected, proto::FrameHeader &header) {
  if (ep->reader.readFrameHeader(header) &&
      header.type == static_cast<std::uint32_t>(expected))
    return true;
  markDead(ep);
  return false;
}

bool receive(Engine *ep, void *buffer, std::size_t size, std::uint64_t &left) {
  if (size <= left && ep->reader.read(buffer, size)) {
    left -= size;
    return true;
  }
  markDead(ep);
  return false;
}

// Reads and drops what is left of a reply, so the channel stays in step.
bool finishReply(Engine *ep, std::uint64_t left) {
  if (left == 0) return true;
  if (ep->reader.skip(left)) return true;
  markDead(ep);
  return false;
}

bool waitForHello(Engine *ep) {
  pollfd ready{ep->fromServer, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int got = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (got > 0) break;
    if (got < 0 && errno != EINTR) return false;
  }
  proto::FrameHeader header{};
  if (!receiveHeader(ep, proto::MessageType::Hello, header)) return false;
  proto::HelloPayload hello{};
  std::uint64_t left = header.length;
  if (!receive(ep, &hello, sizeof hello, left) || hello.version != proto::kVersion) return false;
  ep->serverPid = hello.pid;
  return finishReply(ep, left);
}

// The caller's environment, plus glibc's transparent-huge-page malloc for the engine: the
// server's large arrays then fault in 2 MiB at a time instead of 4 KiB.
std::vector<std::string> serverEnvironment() {
  const std::string tunables = "GLIBC_TUNABLES=";
  const std::string hugePages = "glibc.malloc.hugetlb=1";
  std::vector<std::string> variables;
  bool seen = false;
  for (char **entry = environ; entry && *entry; ++entry) {
    std::string variable = *entry;
    if (variable.rfind(tunables, 0) == 0) {
      seen = true;
      if (variable.find("glibc.malloc.hugetlb") == std::string::npos)
        variable += (variable.size() > tunables.size() ? ":" : "") + hugePages;
    }
    variables.push_back(std::move(variable));
  }
  if (!seen) variables.push_back(tunables + hugePages);
  return variables;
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

bool spawnServer(Engine *ep, const tellurix::StartCommand &command) {
  int toChild[2], fromChild[2];
  if (!pipeAboveStandardFds(toChild)) return false;
  if (!pipeAboveStandardFds(fromChild)) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return false;
  }
  proto::enlargePipe(toChild[1]);
  proto::enlargePipe(fromChild[0]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  // Nothing else of the caller's leaks into the engine.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Its own process group: a Ctrl-C at the caller's terminal does not reach the engine.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char *> argv;
  for (const std::string &arg : command.argv) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> variables = serverEnvironment();
  std::vector<char *> envp;
  for (const std::string &variable : variables) envp.push_back(const_cast<char *>(variable.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int failed = command.kind == tellurix::StartKind::Remote
                         ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                         : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (failed) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    return false;
  }
  ep->child = pid;
  ep->toServer = toChild[1];
  ep->fromServer = fromChild[0];
  ep->reader.reset(ep->fromServer);
  // Our end only: replies are awaited by spinning briefly, then in poll.
  ::fcntl(ep->fromServer, F_SETFL, ::fcntl(ep->fromServer, F_GETFL) | O_NONBLOCK);
  ep->reader.setSpinReads(kSpinReads);
  ep->alive = true;
  return true;
}

// Copies what the last statement printed (and its error) into the user's output buffer.
void fillOutputBuffer(Engine *ep) {
  if (!ep->outputBuffer || ep->outputBufferLength <= 0) return;
  std::string text = ep->lastOutput;
  if (!ep->lastError.empty()) text += "error: " + ep->lastError + "\n";
  const std::size_t room = static_cast<std::size_t>(ep->outputBufferLength) - 1;
  const std::size_t copied = text.size() < room ? text.size() : room;
  std::memcpy(ep->outputBuffer, text.data(), copied);
  ep->outputBuffer[copied] = '\0';
}

// Reads a Reply: status, texts, then its values as new arrays. False when the channel broke
// (the session is then dead); a reply that failed is true with status kFailed, its message
// in lastError.
bool receiveReply(Engine *ep, std::uint32_t &status, std::vector<mxArray *> &values) {
  proto::FrameHeader header{};
  if (!receiveHeader(ep, proto::MessageType::Reply, header)) return false;
  std::uint64_t left = header.length;
  proto::ReplyHead head{};
  if (!receive(ep, &head, sizeof head, left)) return false;
  status = head.status;
  proto::ReaderSource source(ep->reader);
  std::string error;
  std::uint64_t count = 0;
  if (!wire::decodeText(source, left, left, ep->lastOutput, error) ||
      !wire::decodeText(source, left, left, ep->lastError, error) ||
      !wire::decodeText(source, left, wire::kMaxClassNameLength, ep->lastErrorIdentifier, error) ||
      !receive(ep, &count, sizeof count, left) || count > wire::kMaxCallValues) {
    markDead(ep);
    return false;
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    wire::Value value;
    if (!wire::decode(source, left, tellurix::blockAllocator(), value, error)) {
      if (error != "out of memory") {
        markDead(ep);  // not our protocol: never read past the frame
        return false;
      }
      ep->lastError = "out of memory";  // here: the session itself is fine
      status = proto::kFailed;
      break;
    }
    mxArray *array = tellurix::arrayFromValue(value);
    if (!array) {
      ep->lastError = "out of memory";
      status = proto::kFailed;
      break;
    }
    values.push_back(array);
  }
  if (status != proto::kOk) {
    for (mxArray *array : values) mxDestroyArray(array);
    values.clear();
  }
  return finishReply(ep, left);
}

// Clears what the last call left.
void startCall(Engine *ep) {
  ep->lastOutput.clear();
  ep->lastError.clear();
  ep->lastErrorIdentifier.clear();
}

// Sends a request and reads its reply; false when the channel broke.
bool exchange(Engine *ep, proto::MessageType type, const wire::Encoding &request,
              std::uint32_t &status, std::vector<mxArray *> &values) {
  SigpipeGuard guard;
  return sendFrame(ep, guard, type, request) && receiveReply(ep, status, values);
}

// A value for each array, borrowing their data; false with lastError set.
bool encodeArrays(Engine *ep, const mxArray *const *arrays, std::size_t count,
                  wire::Encoding &out) {
  for (std::size_t i = 0; i < count; ++i) {
    wire::Value value;
    std::string error;
    if (!arrays[i] || !tellurix::valueOfArray(*arrays[i], value, error) ||
        !wire::encode(value, out, error)) {
      ep->lastError = arrays[i] ? error : "no array";
      return false;
    }
  }
  return true;
}

} // namespace

extern "C" {

Engine *engOpen(const char *startcmd) {
  const tellurix::StartCommand command = tellurix::resolveStartCommand(startcmd);
  Engine *ep = new (std::nothrow) Engine;
  if (!ep) return nullptr;
  SigpipeGuard guard;
  if (!spawnServer(ep, command)) {
    delete ep;
    return nullptr;
  }
  if (!waitForHello(ep)) {
    markDead(ep);
    killAndReap(ep);
    delete ep;
    return nullptr;
  }
  return ep;
}

int engClose(Engine *ep) {
  if (!ep) return 1;
  {
    SigpipeGuard guard;
    if (ep->alive) sendFrame(ep, guard, proto::MessageType::Quit, {});
    markDead(ep);  // closing our ends tells the server its input closed
  }
  if (!reapWithin(ep, kCloseGrace)) killAndReap(ep);
  delete ep;
  return 0;
}

int engEvalString(Engine *ep, const char *string) {
  if (!ep || !string) return 1;
  startCall(ep);
  if (!ep->alive) return 1;
  wire::Encoding request;
  request.appendBytes(string, std::strlen(string));
  std::uint32_t status = 0;
  std::vector<mxArray *> none;
  if (!exchange(ep, proto::MessageType::Eval, request, status, none)) return 1;
  fillOutputBuffer(ep);
  if (status == proto::kExited) markDead(ep);  // the statement ran; the engine is gone
  return 0;
}

mxArray *engGetVariable(Engine *ep, const char *name) {
  if (!ep) return nullptr;
  startCall(ep);
  if (!ep->alive || !name || !wire::isValidName(name)) return nullptr;
  wire::Encoding request;
  request.appendBytes(name, std::strlen(name));
  std::uint32_t status = 0;
  std::vector<mxArray *> values;
  if (!exchange(ep, proto::MessageType::GetVariable, request, status, values)) return nullptr;
  if (status == proto::kOk && values.size() == 1) return values[0];
  for (mxArray *array : values) mxDestroyArray(array);
  return nullptr;
}

int engPutVariable(Engine *ep, const char *name, const mxArray *array) {
  if (!ep) return 1;
  startCall(ep);
  if (!ep->alive || !array || !name || !wire::isValidName(name)) return 1;
  wire::Encoding request;
  request.appendText(name);
  if (!encodeArrays(ep, &array, 1, request)) return 1;
  std::uint32_t status = 0;
  std::vector<mxArray *> none;
  if (!exchange(ep, proto::MessageType::PutVariable, request, status, none)) return 1;
  return status == proto::kOk ? 0 : 1;
}

int engCallFunction(Engine *ep, const char *function, int nargout, int nargin,
                    const mxArray *const *arguments, mxArray **results) {
  if (!ep) return 1;
  startCall(ep);
  if (!ep->alive || !function || !wire::isValidFunctionName(function) || nargout < 0 ||
      nargin < 0 || static_cast<std::uint32_t>(nargout) > wire::kMaxCallValues ||
      static_cast<std::uint32_t>(nargin) > wire::kMaxCallValues || (nargin > 0 && !arguments) ||
      (nargout > 0 && !results))
    return 1;
  wire::Encoding request;
  request.appendText(function);
  request.appendU64(static_cast<std::uint64_t>(nargout));
  request.appendU64(static_cast<std::uint64_t>(nargin));
  if (!encodeArrays(ep, arguments, static_cast<std::size_t>(nargin), request)) return 1;
  std::uint32_t status = 0;
  std::vector<mxArray *> values;
  if (!exchange(ep, proto::MessageType::Call, request, status, values)) return 1;
  if (status == proto::kExited) markDead(ep);
  if (status != proto::kOk || values.size() != static_cast<std::size_t>(nargout)) {
    for (mxArray *array : values) mxDestroyArray(array);
    return 1;
  }
  for (int i = 0; i < nargout; ++i) results[i] = values[static_cast<std::size_t>(i)];
  return 0;
}

int engOutputBuffer(Engine *ep, char *buffer, int buflen) {
  if (!ep) return 1;
  if (!buffer || buflen <= 0) {
    ep->outputBuffer = nullptr;
    ep->outputBufferLength = 0;
    return 0;
  }
  ep->outputBuffer = buffer;
  ep->outputBufferLength = buflen;
  buffer[0] = '\0';
  return 0;
}

const char *engLastOutput(Engine *ep, size_t *length) {
  if (!ep) {
    if (length) *length = 0;
    return "";
  }
  if (length) *length = ep->lastOutput.size();
  return ep->lastOutput.c_str();
}

const char *engLastError(Engine *ep) { return ep ? ep->lastError.c_str() : ""; }

const char *engLastErrorIdentifier(Engine *ep) {
  return ep ? ep->lastErrorIdentifier.c_str() : "";
}

int engIsAlive(Engine *ep) {
  if (!ep || !ep->alive) return 0;
  // Between calls the server sends nothing: readable means it ended (or broke the protocol).
  pollfd ready{ep->fromServer, POLLIN, 0};
  if (ep->reader.buffered() > 0 || ::poll(&ready, 1, 0) > 0) {
    markDead(ep);
    return 0;
  }
  if (!ep->reaped && ep->child > 0) {
    int status = 0;
    if (::waitpid(ep->child, &status, WNOHANG) == ep->child) {
      ep->reaped = true;
      markDead(ep);
      return 0;
    }
  }
  return 1;
}

long engServerPid(Engine *ep) { return ep && ep->alive ? ep->serverPid : 0; }

} // extern "C"
