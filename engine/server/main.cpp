// tellurix-engine-server: Octave behind the engine protocol on standard input and output.
//
// Standard input and output belong to the protocol alone: they are moved to other
// descriptors at once, fd 0 is pointed at /dev/null and fd 1 at standard error, so nothing
// Octave or a child program prints can corrupt the channel. One handler per message type.
#include "Codec.h"
#include "OctaveSession.h"
#include "OctaveValues.h"
#include "Protocol.h"

#include <algorithm>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <octave/oct.h>
#include <octave/lex.h>

// Exported by liboctave; octave-cli calls it first so the signal watcher owns async signals.
extern "C" void octave_block_async_signals(void);

namespace proto = tellurix::protocol;
namespace wire = tellurix::wire;

namespace {

struct Channel {
  int in{-1};
  int out{-1};
};

Channel channel;
proto::Reader input;

[[noreturn]] void quit(int status) {
  // No interpreter teardown: there is nothing to save, and the client is waiting for EOF.
  std::_Exit(status);
}

[[noreturn]] void channelBroken() { quit(0); }

// A workspace name: an identifier that is not one of Octave's keywords.
bool isVariableName(const std::string &name) {
  return wire::isValidName(name) && !octave::iskeyword(name);
}

void readPayload(void *buffer, std::size_t size, std::uint64_t &left) {
  if (size > left || !input.read(buffer, size)) channelBroken();
  left -= size;
}

void skipRest(std::uint64_t &left) {
  if (!input.skip(left)) channelBroken();
  left = 0;
}

std::string readText(std::uint64_t size, std::uint64_t &left) {
  if (size > left) channelBroken();
  std::string text(static_cast<std::size_t>(size), '\0');
  readPayload(&text[0], text.size(), left);
  return text;
}

void send(proto::MessageType type, const wire::Encoding &payload, bool spliceLarge) {
  if (!proto::writeFrame(channel.out, type, payload, spliceLarge)) channelBroken();
}

// What the last reply sent: its large blocks are mapped into the pipe rather than copied,
// so they stay alive, unchanged, until the client has read the reply, which is certain
// once its next request arrives.
tellurix::KeptData sentData;
std::vector<wire::Value> sentValues;
std::string sentOutput;

// Every request gets one Reply: status, output, error message and identifier, values.
void sendReply(std::uint32_t status, std::string output, const std::string &error,
               const std::string &identifier, std::vector<wire::Value> values) {
  sentOutput = std::move(output);
  sentValues = std::move(values);
  wire::Encoding payload;
  const proto::ReplyHead head{status, 0};
  payload.appendBytes(&head, sizeof head);
  payload.appendText(sentOutput);
  payload.appendText(error);
  payload.appendText(identifier);
  payload.appendU64(sentValues.size());
  std::string problem;
  for (const wire::Value &value : sentValues) {
    if (!wire::encode(value, payload, problem))
      return sendReply(proto::kFailed, std::move(sentOutput), problem, "", {});
  }
  send(proto::MessageType::Reply, payload, true);
}

void sendFailure(const std::string &error, const std::string &identifier = "") {
  sendReply(proto::kFailed, "", error, identifier, {});
}

// Reads a value of the request; on a malformed one, drops the rest of the request and
// says why (the channel stays in step: the frame's length is known).
bool readValue(std::uint64_t &left, wire::Value &value, std::string &error) {
  proto::ReaderSource source(input);
  if (wire::decode(source, left, wire::heapAllocator(), value, error)) return true;
  skipRest(left);
  return false;
}

bool readName(std::uint64_t &left, std::size_t maxLength, std::string &name, std::string &error) {
  proto::ReaderSource source(input);
  if (wire::decodeText(source, left, maxLength, name, error)) return true;
  skipRest(left);
  return false;
}

// ---- Eval -------------------------------------------------------------------------------

void handleEval(tellurix::OctaveSession &session, std::uint64_t length) {
  const std::string statement = readText(length, length);
  const tellurix::OctaveSession::Outcome outcome = session.evaluate(statement);
  sendReply(outcome.status, outcome.output, outcome.error, outcome.identifier, {});
  if (outcome.status == proto::kExited) quit(outcome.exitStatus);
}

// ---- GetVariable ------------------------------------------------------------------------

void handleGet(tellurix::OctaveSession &session, std::uint64_t length) {
  const std::string name = readText(length, length);
  if (!isVariableName(name)) return sendFailure("invalid variable name");
  const octave_value value = session.variable(name);
  if (!value.is_defined()) return sendFailure("'" + name + "' undefined", proto::kUndefinedIdentifier);
  std::vector<wire::Value> values(1);
  std::string error;
  if (!tellurix::toWireValue(value, values[0], sentData, error)) return sendFailure(error);
  sendReply(proto::kOk, "", "", "", std::move(values));
}

// ---- PutVariable ------------------------------------------------------------------------

void handlePut(tellurix::OctaveSession &session, std::uint64_t length) {
  std::uint64_t left = length;
  std::string name, error;
  if (!readName(left, wire::kMaxNameLength, name, error)) return sendFailure(error);
  if (!isVariableName(name)) {
    skipRest(left);
    return sendFailure("invalid variable name");
  }
  // The old value goes first, so replacing a large variable never holds two copies.
  session.clearVariable(name);
  wire::Value received;
  octave_value value;
  if (!readValue(left, received, error)) return sendFailure("malformed value: " + error);
  if (left != 0) {
    skipRest(left);
    return sendFailure("malformed value: bytes after the value");
  }
  if (!tellurix::fromWireValue(received, value, error)) return sendFailure(error);
  received = wire::Value{};
  if (!session.assign(name, value, error)) return sendFailure(error);
  sendReply(proto::kOk, "", "", "", {});
}

// ---- Call -------------------------------------------------------------------------------

// The first nargout results as wire values; false with the outcome made a failure.
bool resultsToWire(tellurix::OctaveSession::Outcome &outcome, const std::string &function,
                   int nargout, std::vector<wire::Value> &values) {
  values.resize(static_cast<std::size_t>(nargout));
  for (int i = 0; i < nargout; ++i) {
    std::string error;
    if (i >= outcome.results.length() || !outcome.results(i).is_defined()) {
      error = function + ": output " + std::to_string(i + 1) + " is not defined";
      outcome.identifier = "Octave:undefined-function";
    } else if (tellurix::toWireValue(outcome.results(i), values[i], sentData, error)) {
      continue;
    }
    outcome.status = proto::kFailed;
    outcome.error = error;
    values.clear();
    return false;
  }
  return true;
}

void handleCall(tellurix::OctaveSession &session, std::uint64_t length) {
  std::uint64_t left = length;
  std::string function, error;
  if (!readName(left, wire::kMaxFunctionNameLength, function, error)) return sendFailure(error);
  std::uint64_t counts[2] = {0, 0};  // nargout, nargin
  readPayload(counts, sizeof counts, left);
  if (!wire::isValidFunctionName(function) || counts[0] > wire::kMaxCallValues ||
      counts[1] > wire::kMaxCallValues) {
    skipRest(left);
    return sendFailure("invalid function call", "Octave:invalid-fun-call");
  }
  octave_value_list arguments;
  for (std::uint64_t i = 0; i < counts[1]; ++i) {
    wire::Value received;
    octave_value argument;
    if (!readValue(left, received, error)) return sendFailure("malformed value: " + error);
    if (!tellurix::fromWireValue(received, argument, error)) {
      skipRest(left);
      return sendFailure(error);
    }
    arguments.append(argument);
  }
  skipRest(left);
  const int nargout = static_cast<int>(counts[0]);
  tellurix::OctaveSession::Outcome outcome = session.call(function, arguments, nargout);
  arguments = octave_value_list();
  std::vector<wire::Value> values;
  if (outcome.status == proto::kOk) resultsToWire(outcome, function, nargout, values);
  sendReply(outcome.status, outcome.output, outcome.error, outcome.identifier, std::move(values));
  if (outcome.status == proto::kExited) quit(outcome.exitStatus);
}

// Moves the protocol off fds 0 and 1 and makes those harmless.
bool takeProtocolChannel() {
  channel.in = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  channel.out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (channel.in < 0 || channel.out < 0) return false;
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(2, 1) < 0) return false;
  ::close(nothing);
  input.reset(channel.in);
  proto::enlargePipe(channel.in);
  proto::enlargePipe(channel.out);
  return true;
}

} // namespace

int main() {
  octave_block_async_signals();
  if (!takeProtocolChannel()) return 2;
  // Hermetic: no X server, no pager, no editor of the user's.
  ::unsetenv("DISPLAY");
  ::setenv("PAGER", "cat", 1);

  tellurix::OctaveSession session;
  if (!session.start()) return 1;
  // A client that went away shows up as EPIPE on our next write, not as a signal.
  ::signal(SIGPIPE, SIG_IGN);

  proto::HelloPayload hello{proto::kVersion, static_cast<std::uint32_t>(::getpid())};
  wire::Encoding greeting;
  greeting.appendBytes(&hello, sizeof hello);
  send(proto::MessageType::Hello, greeting, false);

  for (;;) {
    proto::FrameHeader header{};
    if (!input.readFrameHeader(header)) quit(0);  // input closed: no orphans
    // The client has read the last reply.
    sentData.clear();
    sentValues.clear();
    sentOutput = std::string();
    switch (static_cast<proto::MessageType>(header.type)) {
    case proto::MessageType::Eval: handleEval(session, header.length); break;
    case proto::MessageType::GetVariable: handleGet(session, header.length); break;
    case proto::MessageType::PutVariable: handlePut(session, header.length); break;
    case proto::MessageType::Call: handleCall(session, header.length); break;
    case proto::MessageType::Quit: quit(0);
    default: quit(3);  // not our protocol
    }
  }
}
