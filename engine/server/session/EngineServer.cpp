// The engine server's channel, its replies, its request loop and the Eval handler.
#include "EngineServer.h"

#include "Plotting.h"
#include "ScratchRemover.h"

#include <cstdlib>

#include <octave/lex.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tellurix {
namespace proto = protocol;
namespace wire = tellurix::wire;

namespace {

iovec piece(const void *data, std::size_t size) { return iovec{const_cast<void *>(data), size}; }
// How often an idle server looks at the signals Octave's signal thread has noted.
constexpr int kIdleSignalCheckMs = 100;

// A local client's death ends the server through the kernel, even in native code that never
// looks at its input; false when that client is already gone. The client sets the variable
// only for a server started from its main thread.
bool followParent() {
  const char *text = std::getenv(TELLURIX_ENV_PARENT_PID);
  if (!text) return true;
  const long parent = std::strtol(text, nullptr, 10);
  ::unsetenv(TELLURIX_ENV_PARENT_PID);  // not for the user's statements or their children
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  return ::getppid() == parent;
}

// A pidfd of the client that started us, or -1 when it is gone already.
int clientPidfd() {
  const pid_t parent = ::getppid();
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
  if (pidfd >= 0 && ::getppid() != parent) {  // it ended before the pidfd was made
    ::close(pidfd);
    return -1;
  }
  return pidfd;
}

// Where the region's descriptor is moved to, above those the server opens for itself.
constexpr int kRegionFdFloor = 10;

// The region a local client handed over, if any; taken out of the environment.
int inheritedRegionFd() {
  const char *text = std::getenv(TELLURIX_ENV_SHARED_REGION_FD);
  if (!text) return -1;
  const int fd = static_cast<int>(std::strtol(text, nullptr, 10));
  ::unsetenv(TELLURIX_ENV_SHARED_REGION_FD);
  return fd == TELLURIX_SERVER_REGION_FD && ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

} // namespace

bool EngineServer::start() {
  if (!followParent()) return false;
  if (!takeChannel(inheritedRegionFd())) return false;
  beHermetic();
  if (!useScratchDirectory()) return false;
  if (!_session.start(_scratch)) {
    _scratch.remove();
    return false;
  }
  _session.setLiveOutput(&_output);
  catchSigpipe();
  return true;
}

bool EngineServer::startTemplate(int removerService) {
  if (!followParent()) return false;
  // Started now, while this process is small: each spare's own remover would be two forks
  // of a process that holds all of Octave.
  const int client = clientPidfd();
  const int service = startRemoverService(client);
  if (client >= 0) ::close(client);
  if (service < 0) return false;
  if (service != removerService) {
    if (::dup3(service, removerService, O_CLOEXEC) < 0) return false;
    ::close(service);
  }
  beHermetic();
  // Plotting keeps _scratch, which each spare creates for itself.
  if (!_session.start(_scratch) || !_session.rehearse()) return false;
  catchSigpipe();
  return true;
}

bool EngineServer::prepareSpare(int removerService) {
  const bool created = useScratchDirectory(removerService);
  ::close(removerService);  // a session's server holds nothing of the template's
  if (!created) return false;
  _watch.start();
  if (_session.resumeAfterFork()) {
    catchSigpipe();  // over Octave's handlers, installed again
    return true;
  }
  _scratch.remove();
  return false;
}

bool EngineServer::takeSession(int in, int out, int err, int regionFd) {
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) return false;
  if (!takeChannel(regionFd)) return false;
  _session.setLiveOutput(&_output);
  if (!_session.seeFilesAsTheyAreNow()) return false;
  // The client's environment changes are in: what is the server's own stays its own.
  beHermetic();
  ::setenv("TMPDIR", _scratch.path().c_str(), 1);
  keepDrawingSettings(_scratch);
  return true;
}

bool EngineServer::takeChannel(int regionFd) {
  // Out of the way first: the channel then takes fds 3 and 4, as without a region.
  _region.adopt(regionFd, kRegionFdFloor);
  _input.setRegion(&_region);
  _in = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  _out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (_in < 0 || _out < 0) return false;
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(2, 1) < 0) return false;
  ::close(nothing);
  _input.reset(_in);
  _output.setDescriptor(_out);
  proto::enlargePipe(_in);
  proto::enlargePipe(_out);
  return true;
}

// A client that went away shows up as EPIPE on our next write, not as a signal. Caught, not
// ignored: an ignored signal stays ignored across exec, and a program that system() starts
// then never learns that its reader went (`yes | head` would run for ever).
void EngineServer::catchSigpipe() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

void EngineServer::beHermetic() {
  // No X server, no pager, no editor of the user's.
  ::unsetenv("DISPLAY");
  ::setenv("PAGER", "cat", 1);
}

bool EngineServer::useScratchDirectory(int removerService) {
  // Whatever a session writes for itself (temporary files, pictures) stays in one 0700
  // directory that goes when the server does.
  if (!_scratch.create(removerService)) return false;
  ::setenv("TMPDIR", _scratch.path().c_str(), 1);
  return true;
}

void EngineServer::quit(int status) {
  _scratch.remove();
  // No interpreter teardown: there is nothing to save, and the client is waiting for EOF.
  std::_Exit(status);
}

void EngineServer::readPayload(void *buffer, std::size_t size, std::uint64_t &left) {
  if (size > left || !_input.read(buffer, size)) channelBroken();
  left -= size;
}

std::string EngineServer::readText(std::uint64_t size, std::uint64_t &left) {
  std::string text;
  if (size > left || !_input.readText(text, size)) channelBroken();
  left -= size;
  return text;
}

void EngineServer::skipRest(std::uint64_t &left) {
  if (!_input.skip(left)) channelBroken();
  left = 0;
}

bool isVariableName(const std::string &name) {
  return wire::isValidName(name) && !octave::iskeyword(name);
}

void EngineServer::sendReply(std::uint32_t status, std::string output, const std::string &error,
                             const std::string &identifier, std::vector<wire::Value> values) {
  _sentOutput = std::move(output);
  _sentValues = std::move(values);
  wire::Encoding payload;
  const proto::ReplyHead head{status, 0};
  payload.appendBytes(&head, sizeof head);
  payload.appendText(_sentOutput);
  payload.appendText(error);
  payload.appendText(identifier);
  payload.appendU64(_sentValues.size());
  std::string problem;
  for (const wire::Value &value : _sentValues) {
    if (!wire::encode(value, payload, problem))
      return sendReply(proto::kFailed, std::move(_sentOutput), problem, "", {});
  }
  if (!proto::writeFrame(_out, proto::MessageType::Reply, payload.pieces(),
                         proto::blockingWaiter(), &_region)) channelBroken();
  _region.endExchange(false);  // the client, reading last, gives the pages back
}

void EngineServer::sendFailure(const std::string &error, const std::string &identifier) {
  sendReply(proto::kFailed, "", error, identifier, {});
}

bool EngineServer::readValue(std::uint64_t &left, wire::Value &value, std::string &error) {
  proto::ReaderSource source(_input);
  if (wire::decode(source, left, wire::heapAllocator(), value, error) == wire::DecodeStatus::Ok)
    return true;
  skipRest(left);
  return false;
}

bool EngineServer::readName(std::uint64_t &left, std::size_t maxLength, std::string &name,
                            std::string &error) {
  proto::ReaderSource source(_input);
  if (wire::decodeText(source, left, maxLength, name, error) == wire::DecodeStatus::Ok)
    return true;
  skipRest(left);
  return false;
}

void EngineServer::runAndReply(const std::function<OctaveSession::Outcome()> &work,
                               const ResultsToWire &results) {
  _session.forgetIdleInterrupts();
  _output.begin();
  _watch.begin();
  OctaveSession::Outcome outcome = work();
  _watch.end();
  outcome.output = _output.finish();
  std::vector<wire::Value> values;
  if (outcome.status == proto::kOk && results) results(outcome, values);
  sendReply(outcome.status, std::move(outcome.output), outcome.error, outcome.identifier,
            std::move(values));
  if (outcome.status == proto::kExited) quit(outcome.exitStatus);
}

void EngineServer::handleEval(std::uint64_t length) {
  const std::string statement = readText(length, length);
  runAndReply([&] { return _session.evaluate(statement); });
}

void EngineServer::waitForRequest() {
  pollfd ready{_in, POLLIN, 0};
  while (_input.buffered() == 0 && ::poll(&ready, 1, kIdleSignalCheckMs) == 0) {
    // Octave's signal thread only notes a SIGTERM or SIGHUP; a statement would act on it at
    // its next check, so an idle server does that itself (and ends).
    if (!_session.respondToIdleSignals()) quit(proto::kExitDone);
  }
}

void EngineServer::run() {
  _watch.start();
  proto::HelloPayload hello{proto::kVersion, static_cast<std::uint32_t>(::getpid())};
  if (!proto::writeFrame(_out, proto::MessageType::Hello, {piece(&hello, sizeof hello)}))
    channelBroken();
  for (;;) {
    waitForRequest();
    proto::FrameHeader header{};
    if (!_input.readFrameHeader(header)) quit(proto::kExitDone);  // input closed: no orphans
    // The client has read the last reply.
    _sentData.clear();
    _sentValues.clear();
    _sentOutput = std::string();
    switch (static_cast<proto::MessageType>(header.type)) {
    case proto::MessageType::Eval: handleEval(header.length); break;
    case proto::MessageType::GetVariable: handleGet(header.length); break;
    case proto::MessageType::PutVariable: handlePut(header.length); break;
    case proto::MessageType::Call: handleCall(header.length); break;
    case proto::MessageType::Interrupt: skipRest(header.length); break;  // no statement runs
    case proto::MessageType::Quit: quit(proto::kExitDone);
    default: quit(proto::kExitProtocolBroken);
    }
  }
}

} // namespace tellurix
