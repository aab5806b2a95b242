// Engine API: a session with an engine server process, spoken to over two pipes. The calls
// here are thin: the process is ServerProcess, the channel ClientChannel, values ClientValues.
// No C++ exception leaves this file.
#include "engine.h"

#include "ClientChannel.h"
#include "ClientValues.h"
#include "engine_facts.h"
#include "MxArray.h"
#include "ServerProcess.h"
#include "SessionRegistry.h"
#include "SpareEngines.h"
#include "StartCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace proto = tellurix::protocol;

namespace wire = tellurix::wire;

#define TELLURIX_CHECK_CLASS(name, mx, number, text, bytes)                               \
  static_assert(int(mx) == number && int(wire::ClassId::name) == number,                  \
                "wire classes are mxClassID");
TELLURIX_WIRE_CLASSES(TELLURIX_CHECK_CLASS)
#undef TELLURIX_CHECK_CLASS

struct engine {
  tellurix::ServerProcess process;
  tellurix::ClientChannel channel;
  long serverPid{0};
  std::string lastOutput;
  std::string lastError;
  std::string lastErrorIdentifier;
  char *outputBuffer{};
  int outputBufferLength{0};
  tellurix::OutputSink onOutput{};
  void *onOutputContext{};
  bool inherited{false};  // a copy made by fork: the server belongs to the parent
};

namespace {

// How long engClose gives a server to end by itself before it is killed.
constexpr auto kCloseGrace = std::chrono::seconds(5);
// How long engClose tries to hand a stalled server its Quit.
constexpr auto kQuitGrace = std::chrono::seconds(1);
// Default for TELLURIX_START_TIMEOUT: how long engOpen waits for the server's greeting.
constexpr double kDefaultStartTimeoutSeconds = 30;
// How long a spare (and its template) may take to answer and greet before the open gives it
// up and starts a server itself: a ready spare greets in milliseconds, a stopped one never.
constexpr auto kSpareGreetingLimit = std::chrono::seconds(1);
// A statement's output buffer larger than this is given back after the statement.
constexpr std::size_t kKeptOutputCapacity = std::size_t(1) << 20;

std::chrono::steady_clock::duration startTimeout() {
  double seconds = kDefaultStartTimeoutSeconds;
  if (const char *text = std::getenv(TELLURIX_ENV_START_TIMEOUT)) {
    char *end = nullptr;
    const double given = std::strtod(text, &end);
    if (end != text && *end == '\0' && given > 0 && given < 1e6) seconds = given;
  }
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

// The channel broke, the wait was given up, or the server broke the protocol: the server is
// ended (it may be stopped or spinning) and every later call fails at once.
void endSession(Engine *ep) {
  ep->channel.close();
  ep->process.killAndReap();
}

// Ends the session when the last step of a call failed; returns ok.
bool keepIfOk(Engine *ep, bool ok) {
  if (!ok && !ep->channel.alive()) endSession(ep);
  return ok;
}

void beginCall(Engine *ep) { ep->channel.waiter().beginCall(); }

bool waitForHello(Engine *ep, int (*check)(void *), void *context,
                  std::chrono::steady_clock::time_point deadline) {
  tellurix::ClientWaiter &waiter = ep->channel.waiter();
  waiter.beginCall();
  // No statement runs yet: the first break gives the start up.
  waiter.setBreakCheck(check, context);
  waiter.setBreaksToGiveUp(1);
  waiter.setDeadline(deadline);
  proto::FrameHeader header{};
  if (!ep->channel.receiveHeader(proto::MessageType::Hello, header)) return false;
  proto::HelloPayload hello{};
  std::uint64_t left = header.length;
  if (!ep->channel.receive(&hello, sizeof hello, left) || hello.version != proto::kVersion)
    return false;
  ep->serverPid = hello.pid;
  beginCall(ep);  // drops the deadline
  waiter.setBreakCheck(nullptr, nullptr);
  waiter.setBreaksToGiveUp(2);
  return ep->channel.finishReply(left);
}

// A local server shares a memory region with us unless TELLURIX_TRANSPORT says pipe; servers
// behind ssh or a command line have only the pipes. Chosen once, at the session's start.
bool wantsSharedRegion(const tellurix::StartCommand &command) {
  const char *transport = std::getenv(TELLURIX_ENV_TRANSPORT);
  return command.kind == tellurix::StartKind::Bundled &&
         !(transport && std::strcmp(transport, TELLURIX_TRANSPORT_PIPE) == 0);
}

Engine *open(const char *startcmd, int (*check)(void *), void *context) {
  const tellurix::StartCommand command = tellurix::resolveStartCommand(startcmd);
  using tellurix::SpareEngines;
  // Only the bundled local server is kept ready; ssh and command lines start as asked.
  SpareEngines *spares =
      command.kind == tellurix::StartKind::Bundled ? &SpareEngines::instance() : nullptr;
  // A spare of this process's template first; a server started now when there is none, or
  // when the spare did not greet.
  for (const bool onSpare : {true, false}) {
    if (onSpare && !spares) continue;
    // Owned here until handed out, so a throw on the way frees its descriptors too.
    std::unique_ptr<Engine> ep(new Engine);
    proto::SharedRegion region;
    if (wantsSharedRegion(command)) region.create();  // without one, the pipes carry everything
    int toServer = -1, fromServer = -1;
    const auto deadline = std::chrono::steady_clock::now() +
                          (onSpare ? std::min<std::chrono::steady_clock::duration>(
                                         startTimeout(), kSpareGreetingLimit)
                                   : startTimeout());
    if (onSpare) {
      const SpareEngines::Taken taken =
          spares->take(ep->process, toServer, fromServer, region.fd(), check, context, deadline);
      if (taken == SpareEngines::Taken::Broken) return nullptr;
      if (taken == SpareEngines::Taken::No) continue;
    } else {
      if (spares) spares->sessionOpening();  // may start the template beside this server
      if (!ep->process.spawn(command, toServer, fromServer, region.fd())) return nullptr;
    }
    ep->channel.attach(toServer, fromServer);
    ep->channel.useRegion(std::move(region));
    if (waitForHello(ep.get(), check, context, deadline)) {
      tellurix::registerSession(ep.get());
      return ep.release();
    }
    const bool broken = ep->channel.waiter().breakAsked();
    endSession(ep.get());
    if (broken || !onSpare) return nullptr;
  }
  return nullptr;
}

void close(Engine *ep) {
  const std::unique_ptr<Engine> owned(ep);  // freed, with its pidfd, whatever throws
  tellurix::unregisterSession(ep);
  if (ep->inherited) return;
  if (ep->channel.alive()) {
    beginCall(ep);
    ep->channel.waiter().setDeadline(std::chrono::steady_clock::now() + kQuitGrace);
    ep->channel.send(proto::MessageType::Quit, {});
  }
  ep->channel.close();  // closing our ends tells the server its input closed
  if (!ep->process.reapWithin(kCloseGrace)) ep->process.killAndReap();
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

void forgetLastStatement(Engine *ep) {
  if (ep->lastOutput.capacity() > kKeptOutputCapacity) std::string().swap(ep->lastOutput);
  ep->lastOutput.clear();
  ep->lastError.clear();
  ep->lastErrorIdentifier.clear();
}

// True for a valid variable (or function) name; otherwise the call's error says so.
bool acceptName(Engine *ep, const char *name, bool isFunction = false) {
  const bool valid = name && (isFunction ? wire::isValidFunctionName(name) : wire::isValidName(name));
  if (!valid) ep->lastError = isFunction ? "invalid function name" : "invalid variable name";
  return valid;
}

// Sends a request and reads its reply, whose outcome becomes the session's last output and
// error. False when the channel failed (the session is then ended).
bool exchange(Engine *ep, proto::MessageType type, const wire::Encoding &request,
              std::uint32_t &status, std::vector<mxArray *> &values, bool borrowsData = false) {
  beginCall(ep);
  tellurix::ReplyOutcome outcome;
  tellurix::ClientChannel &channel = ep->channel;
  bool ok = channel.send(type, request.pieces());
  // A put is withdrawn when a break came while its value went out: the old value stays.
  if (ok && type == proto::MessageType::PutVariable)
    ok = channel.send(channel.waiter().breakAsked() ? proto::MessageType::PutAbort
                                                    : proto::MessageType::PutCommit,
                      {});
  ok = ok && tellurix::receiveReply(channel, outcome, values, ep->onOutput, ep->onOutputContext,
                                    borrowsData);
  if (!keepIfOk(ep, ok)) {
    ep->lastError = channel.failure();
    return false;
  }
  channel.endExchange();
  status = outcome.status;
  ep->lastOutput = std::move(outcome.output);
  ep->lastError = std::move(outcome.error);
  ep->lastErrorIdentifier = std::move(outcome.identifier);
  if (status == proto::kExited) ep->channel.close();  // it ran; the engine is gone
  return true;
}

int evaluate(Engine *ep, const char *statement) {
  forgetLastStatement(ep);
  if (!ep->channel.alive()) return 1;
  wire::Encoding request;
  request.appendBytes(statement, std::strlen(statement));
  std::uint32_t status = 0;
  std::vector<mxArray *> none;
  if (!exchange(ep, proto::MessageType::Eval, request, status, none)) return 1;
  fillOutputBuffer(ep);
  return 0;
}

mxArray *getVariable(Engine *ep, const char *name, bool borrowsData = false) {
  forgetLastStatement(ep);
  if (!ep->channel.alive() || !acceptName(ep, name)) return nullptr;
  wire::Encoding request;
  request.appendBytes(name, std::strlen(name));
  std::uint32_t status = 0;
  std::vector<mxArray *> values;
  if (!exchange(ep, proto::MessageType::GetVariable, request, status, values, borrowsData))
    return nullptr;
  if (status == proto::kOk && values.size() == 1) return values[0];
  for (mxArray *array : values) mxDestroyArray(array);
  return nullptr;
}

int putVariable(Engine *ep, const char *name, const mxArray *array) {
  forgetLastStatement(ep);
  if (!ep->channel.alive() || !acceptName(ep, name)) return 1;
  wire::Encoding request;
  request.appendText(name);
  if (!tellurix::encodeArrays(&array, 1, request, ep->lastError)) return 1;
  std::uint32_t status = 0;
  std::vector<mxArray *> none;
  if (!exchange(ep, proto::MessageType::PutVariable, request, status, none)) return 1;
  return status == proto::kOk ? 0 : 1;
}

int callFunction(Engine *ep, const char *function, int nargout, int nargin,
                 const mxArray *const *arguments, mxArray **results) {
  forgetLastStatement(ep);
  if (!ep->channel.alive() || !acceptName(ep, function, true) || nargout < 0 || nargin < 0 || static_cast<std::uint32_t>(nargout) > wire::kMaxCallValues ||
      static_cast<std::uint32_t>(nargin) > wire::kMaxCallValues ||
      (nargin > 0 && !arguments) || (nargout > 0 && !results))
    return 1;
  wire::Encoding request;
  request.appendText(function);
  request.appendU64(static_cast<std::uint64_t>(nargout));
  request.appendU64(static_cast<std::uint64_t>(nargin));
  if (!tellurix::encodeArrays(arguments, static_cast<std::size_t>(nargin), request,
                              ep->lastError))
    return 1;
  std::uint32_t status = 0;
  std::vector<mxArray *> values;
  if (!exchange(ep, proto::MessageType::Call, request, status, values)) return 1;
  if (status != proto::kOk || values.size() != static_cast<std::size_t>(nargout)) {
    for (mxArray *array : values) mxDestroyArray(array);
    return 1;
  }
  for (int i = 0; i < nargout; ++i) results[i] = values[static_cast<std::size_t>(i)];
  return 0;
}

bool isAlive(Engine *ep) {
  if (!ep->channel.alive()) return false;
  // Between calls the server sends nothing: readable means it ended (or broke the protocol).
  if (ep->channel.hasUnexpectedInput() || ep->process.hasEnded()) {
    endSession(ep);
    return false;
  }
  return true;
}

} // namespace

void tellurix::disownInheritedSession(Engine *ep) {
  ep->inherited = true;
  ep->channel.close();
  ep->process.disown();
}

extern "C" {

Engine *engOpen(const char *startcmd) { return engOpenBreakable(startcmd, nullptr, nullptr); }

Engine *engOpenBreakable(const char *startcmd, int (*check)(void *context), void *context) {
  try {
    return open(startcmd, check, context);
  } catch (...) {
    return nullptr;
  }
}

int engClose(Engine *ep) {
  if (!ep) return 1;
  try {
    close(ep);
  } catch (...) {
  }
  return 0;
}

int engEvalString(Engine *ep, const char *string) {
  if (!ep || !string) return 1;
  try {
    return evaluate(ep, string);
  } catch (...) {
    endSession(ep);
    return 1;
  }
}

mxArray *engGetVariable(Engine *ep, const char *name) {
  if (!ep) return nullptr;
  try {
    return getVariable(ep, name);
  } catch (...) {
    endSession(ep);
    return nullptr;
  }
}

mxArray *engGetVariableInSharedMemory(Engine *ep, const char *name) {
  if (!ep) return nullptr;
  try {
    return getVariable(ep, name, true);
  } catch (...) {
    endSession(ep);
    return nullptr;
  }
}

mxArray *engMatrixInSharedMemory(Engine *ep, mwSize m, mwSize n, mxComplexity complexity) {
  if (!ep || !ep->channel.alive() || !ep->channel.region().active()) return nullptr;
  const std::size_t parts = complexity == mxCOMPLEX ? 2 : 1;
  if (m != 0 && n > SIZE_MAX / sizeof(double) / parts / m) return nullptr;
  const std::size_t bytes = m * n * sizeof(double);
  char *real = static_cast<char *>(ep->channel.region().roomForData(bytes * parts));
  if (!real) return nullptr;
  return tellurix::matrixOver(real, parts == 2 ? real + bytes : nullptr, m, n);
}

int engPutVariable(Engine *ep, const char *name, const mxArray *array) {
  if (!ep || !array) return 1;
  try {
    return putVariable(ep, name, array);
  } catch (...) {
    endSession(ep);
    return 1;
  }
}

int engCallFunction(Engine *ep, const char *function, int nargout, int nargin,
                    const mxArray *const *arguments, mxArray **results) {
  if (!ep) return 1;
  try {
    return callFunction(ep, function, nargout, nargin, arguments, results);
  } catch (...) {
    endSession(ep);
    return 1;
  }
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

void engForgetOutput(Engine *ep) {
  if (ep) std::string().swap(ep->lastOutput);
}

const char *engLastError(Engine *ep) { return ep ? ep->lastError.c_str() : ""; }

const char *engLastErrorIdentifier(Engine *ep) {
  return ep ? ep->lastErrorIdentifier.c_str() : "";
}

int engIsAlive(Engine *ep) {
  if (!ep) return 0;
  try {
    return isAlive(ep) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int engSetIdleEngines(int count) {
  try {
    return tellurix::SpareEngines::instance().setCount(count) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

int engIdleEngines(void) {
  try {
    return tellurix::SpareEngines::instance().count();
  } catch (...) {
    return 0;
  }
}

int engWarmUp(void) {
  try {
    tellurix::SpareEngines::instance().startNow();
    return 0;
  } catch (...) {
    return 1;
  }
}

long engServerPid(Engine *ep) { return ep && ep->channel.alive() ? ep->serverPid : 0; }

void engSetBreakCheck(Engine *ep, int (*check)(void *context), void *context) {
  if (ep) ep->channel.waiter().setBreakCheck(check, context);
}

void engSetOutputCallback(Engine *ep, void (*onOutput)(const char *text, size_t length, void *context),
                          void *context) {
  if (!ep) return;
  ep->onOutput = onOutput;
  ep->onOutputContext = context;
}

int engWasInterrupted(Engine *ep) { return ep && ep->channel.waiter().interruptSent() ? 1 : 0; }

long long engSharedRegionBytes(Engine *ep) {
  if (!ep || !ep->channel.alive() || !ep->channel.region().active()) return -1;
  return static_cast<long long>(ep->channel.region().mappedBytes());
}

} // extern "C"
