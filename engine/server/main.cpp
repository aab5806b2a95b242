// tellurix-engine-server: Octave behind the engine protocol on standard input and output.
//
// Standard input and output belong to the protocol alone: they are moved to other
// descriptors at once, fd 0 is pointed at /dev/null and fd 1 at standard error, so nothing
// Octave or a child program prints can corrupt the channel. One handler per message type.
#include "OctaveSession.h"
#include "PrivateDirectory.h"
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

namespace {

constexpr std::size_t kBounceDoubles = 1 << 16;  // 512 KiB staging for complex data

struct Channel {
  int in{-1};
  int out{-1};
};

Channel channel;
proto::Reader input;
// Octave's temporary files and the figures' pictures; TMPDIR points here.
tellurix::PrivateDirectory scratch;

[[noreturn]] void quit(int status) {
  scratch.remove();
  // No interpreter teardown: there is nothing to save, and the client is waiting for EOF.
  std::_Exit(status);
}

[[noreturn]] void channelBroken() { quit(0); }

// A workspace name: an identifier that is not one of Octave's keywords.
bool isVariableName(const std::string &name) {
  return proto::isValidName(name.c_str()) && !octave::iskeyword(name);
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

void send(proto::MessageType type, std::vector<iovec> payload) {
  std::uint64_t length = 0;
  for (const iovec &piece : payload) length += piece.iov_len;
  proto::FrameHeader header{proto::kMagic, static_cast<std::uint32_t>(type), length};
  payload.insert(payload.begin(), iovec{&header, sizeof header});
  if (!proto::writeVector(channel.out, std::move(payload))) channelBroken();
}

// A reply that is only a status word and a message.
void sendStatus(proto::MessageType type, std::uint32_t status, const std::string &message) {
  std::uint32_t words[2] = {status, 0};
  send(type, {{words, sizeof words}, {const_cast<char *>(message.data()), message.size()}});
}

iovec piece(const void *data, std::size_t size) { return iovec{const_cast<void *>(data), size}; }

// ---- Eval -------------------------------------------------------------------------------

void handleEval(tellurix::OctaveSession &session, std::uint64_t length) {
  const std::string statement = readText(length, length);
  const tellurix::OctaveSession::Outcome outcome = session.evaluate(statement);
  std::uint32_t words[2] = {outcome.status, 0};
  std::uint64_t outputLength = outcome.output.size(), errorLength = outcome.error.size();
  send(proto::MessageType::EvalReply,
       {piece(words, sizeof words), piece(&outputLength, sizeof outputLength),
        piece(outcome.output.data(), outcome.output.size()),
        piece(&errorLength, sizeof errorLength), piece(outcome.error.data(), outcome.error.size())});
  if (outcome.status == proto::kExited) quit(outcome.exitStatus);
}

// ---- GetVariable ------------------------------------------------------------------------

proto::WireClass classIdOf(const octave_value &value) {
  if (value.issparse()) return proto::kSparseClass;
  if (value.is_double_type()) return proto::kDoubleClass;
  if (value.is_char_matrix() || value.is_string()) return proto::kCharClass;
  static const struct {
    const char *name;
    proto::WireClass id;
  } classes[] = {{"single", proto::kSingleClass},   {"int8", proto::kInt8Class},
                 {"uint8", proto::kUint8Class},     {"int16", proto::kInt16Class},
                 {"uint16", proto::kUint16Class},   {"int32", proto::kInt32Class},
                 {"uint32", proto::kUint32Class},   {"int64", proto::kInt64Class},
                 {"uint64", proto::kUint64Class},   {"logical", proto::kLogicalClass},
                 {"cell", proto::kCellClass},       {"struct", proto::kStructClass},
                 {"function_handle", proto::kFunctionClass}};
  const std::string name = value.class_name();
  for (const auto &known : classes)
    if (name == known.name) return known.id;
  return proto::kUnknownClass;
}

// The data of the last Value reply. Its pages are mapped into the pipe rather than copied, so
// it is kept alive, unchanged, until the client has read the reply, which is certain once the
// client's next request arrives.
octave_value sentData;

// Sends header, dims and class name, then the data pieces, in one Value reply. Large data
// pieces must stay unchanged until the next request (hold them in sentData).
void sendValue(proto::WireClass classId, bool isComplex, const dim_vector &dims,
               const std::string &className, std::vector<iovec> data,
               std::uint64_t dataLength) {
  std::uint32_t words[2] = {proto::kOk, 0};
  proto::ValueHeader header{static_cast<std::uint32_t>(classId), isComplex ? 1u : 0u,
                            static_cast<std::uint32_t>(dims.ndims()),
                            static_cast<std::uint32_t>(className.size())};
  std::vector<std::uint64_t> shape(dims.ndims());
  for (int i = 0; i < dims.ndims(); ++i) shape[i] = static_cast<std::uint64_t>(dims(i));
  std::string padded = className;
  padded.resize(proto::paddedTo8(className.size()), '\0');
  std::vector<iovec> payload = {piece(words, sizeof words), piece(&header, sizeof header),
                                piece(shape.data(), shape.size() * sizeof(std::uint64_t)),
                                piece(padded.data(), padded.size())};
  std::uint64_t length = 0;
  for (const iovec &p : payload) length += p.iov_len;
  length += dataLength;
  proto::FrameHeader frame{proto::kMagic, static_cast<std::uint32_t>(proto::MessageType::Value),
                           length};
  payload.insert(payload.begin(), piece(&frame, sizeof frame));
  payload.insert(payload.end(), data.begin(), data.end());
  if (!proto::writeVectorSplicingLargePieces(channel.out, payload)) channelBroken();
}

// Complex data travels as all real parts, then all imaginary parts: split through a
// small staging buffer so no second full-size copy is made.
void sendComplexValue(const ComplexNDArray &array) {
  const std::uint64_t count = static_cast<std::uint64_t>(array.numel());
  sendValue(proto::kDoubleClass, true, array.dims(), "double", {}, 2 * count * sizeof(double));
  const double *interleaved = reinterpret_cast<const double *>(array.data());
  std::unique_ptr<double[]> staging(new double[kBounceDoubles]);
  for (int part = 0; part < 2; ++part) {
    for (std::uint64_t first = 0; first < count; first += kBounceDoubles) {
      const std::uint64_t n = std::min<std::uint64_t>(kBounceDoubles, count - first);
      for (std::uint64_t i = 0; i < n; ++i) staging[i] = interleaved[2 * (first + i) + part];
      if (!proto::writeAll(channel.out, staging.get(), n * sizeof(double))) channelBroken();
    }
  }
}

void handleGet(tellurix::OctaveSession &session, std::uint64_t length) {
  const std::string name = readText(length, length);
  if (!isVariableName(name)) {
    sendStatus(proto::MessageType::Value, proto::kFailed, "invalid variable name");
    return;
  }
  const octave_value value = session.variable(name);
  if (!value.is_defined()) {
    sendStatus(proto::MessageType::Value, proto::kFailed, "undefined variable " + name);
    return;
  }
  try {
    const proto::WireClass classId = classIdOf(value);
    if (classId == proto::kDoubleClass && value.iscomplex()) {
      sendComplexValue(value.complex_array_value());
    } else if (classId == proto::kDoubleClass) {
      // Shares the variable's data (ranges and diagonal matrices become full here).
      const NDArray array = value.array_value();
      sentData = array;
      const std::size_t bytes = static_cast<std::size_t>(array.numel()) * sizeof(double);
      sendValue(classId, false, array.dims(), "double", {piece(array.data(), bytes)}, bytes);
    } else if (classId == proto::kCharClass) {
      const charNDArray array = value.char_array_value();
      sentData = octave_value(array, '\'');
      const std::size_t bytes = static_cast<std::size_t>(array.numel());
      sendValue(classId, false, array.dims(), "char", {piece(array.data(), bytes)}, bytes);
    } else {
      // Reported only: class and shape, no data.
      sendValue(classId, false, value.dims(), value.class_name(), {}, 0);
    }
  } catch (const octave::execution_exception &failure) {
    sendStatus(proto::MessageType::Value, proto::kFailed, failure.message());
  } catch (const std::bad_alloc &) {
    sendStatus(proto::MessageType::Value, proto::kFailed, "out of memory");
  }
}

// ---- PutVariable ------------------------------------------------------------------------

// Fills a buffer Octave's array adopts, so the data is neither zero-filled nor copied again.
template <typename T> T *allocateElements(std::uint64_t count) {
  return std::allocator<T>().allocate(static_cast<std::size_t>(count));
}

octave_value receiveReal(const dim_vector &dims, std::uint64_t count, std::uint64_t &left) {
  if (count == 0) return octave_value(NDArray(dims));
  double *data = allocateElements<double>(count);
  readPayload(data, count * sizeof(double), left);
  return octave_value(NDArray(Array<double>(data, dims)));
}

octave_value receiveComplex(const dim_vector &dims, std::uint64_t count, std::uint64_t &left) {
  if (count == 0) return octave_value(ComplexNDArray(dims));
  Complex *data = allocateElements<Complex>(count);
  double *interleaved = reinterpret_cast<double *>(data);
  std::unique_ptr<double[]> staging(new double[kBounceDoubles]);
  for (int part = 0; part < 2; ++part) {
    for (std::uint64_t first = 0; first < count; first += kBounceDoubles) {
      const std::uint64_t n = std::min<std::uint64_t>(kBounceDoubles, count - first);
      readPayload(staging.get(), n * sizeof(double), left);
      for (std::uint64_t i = 0; i < n; ++i) interleaved[2 * (first + i) + part] = staging[i];
    }
  }
  return octave_value(ComplexNDArray(Array<Complex>(data, dims)));
}

octave_value receiveChars(const dim_vector &dims, std::uint64_t count, std::uint64_t &left) {
  if (count == 0) return octave_value(charNDArray(dims), '\'');
  char *data = allocateElements<char>(count);
  readPayload(data, count, left);
  return octave_value(charNDArray(Array<char>(data, dims)), '\'');
}

void handlePut(tellurix::OctaveSession &session, std::uint64_t length) {
  std::uint64_t left = length;
  auto refuse = [&left](const std::string &message) {
    skipRest(left);
    sendStatus(proto::MessageType::Status, proto::kFailed, message);
  };
  std::uint64_t nameLength = 0;
  readPayload(&nameLength, sizeof nameLength, left);
  if (nameLength > 63) return refuse("invalid variable name");
  const std::string name = readText(nameLength, left);
  proto::ValueHeader header{};
  readPayload(&header, sizeof header, left);
  if (header.ndims < 2 || header.ndims > proto::kMaxDims || header.classNameLength > 256)
    return refuse("malformed value");
  std::vector<std::uint64_t> shape(header.ndims);
  readPayload(shape.data(), shape.size() * sizeof(std::uint64_t), left);
  readText(proto::paddedTo8(header.classNameLength), left);
  std::uint64_t count = 0, bytes = 0;
  const bool isComplex = header.isComplex != 0;
  if (!isVariableName(name)) return refuse("invalid variable name");
  if (header.classId != proto::kDoubleClass && header.classId != proto::kCharClass)
    return refuse("only double and char arrays can be put");
  if (!proto::elementCount(shape.data(), header.ndims, count) ||
      !proto::dataBytes(header.classId, isComplex, count, bytes) || bytes != left ||
      count > static_cast<std::uint64_t>(dim_vector::dim_max()))
    return refuse("malformed value");
  dim_vector dims;
  dims.resize(static_cast<int>(header.ndims));
  for (std::uint32_t i = 0; i < header.ndims; ++i) dims(i) = static_cast<octave_idx_type>(shape[i]);
  dims.chop_trailing_singletons();

  // The old value goes first, so replacing a large variable never holds two copies.
  session.clearVariable(name);
  octave_value value;
  try {
    if (header.classId == proto::kCharClass)
      value = receiveChars(dims, count, left);
    else if (isComplex)
      value = receiveComplex(dims, count, left);
    else
      value = receiveReal(dims, count, left);
  } catch (const std::bad_alloc &) {
    return refuse("out of memory");
  }
  std::string error;
  if (session.assign(name, value, error))
    sendStatus(proto::MessageType::Status, proto::kOk, "");
  else
    sendStatus(proto::MessageType::Status, proto::kFailed, error);
}

// ---- Ping -------------------------------------------------------------------------------

void handlePing(std::uint64_t length) {
  const std::string payload = readText(length, length);
  send(proto::MessageType::Pong, {piece(payload.data(), payload.size())});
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
  // Whatever a session writes for itself (temporary files, pictures) stays in one 0700
  // directory that goes when the server does.
  if (!scratch.create()) return 1;
  ::setenv("TMPDIR", scratch.path().c_str(), 1);

  tellurix::OctaveSession session;
  if (!session.start(scratch.path())) quit(1);
  // A client that went away shows up as EPIPE on our next write, not as a signal.
  ::signal(SIGPIPE, SIG_IGN);

  proto::HelloPayload hello{proto::kVersion, static_cast<std::uint32_t>(::getpid())};
  send(proto::MessageType::Hello, {piece(&hello, sizeof hello)});

  for (;;) {
    proto::FrameHeader header{};
    if (!input.readFrameHeader(header)) quit(0);  // input closed: no orphans
    sentData = octave_value();  // the client has read the last reply
    switch (static_cast<proto::MessageType>(header.type)) {
    case proto::MessageType::Eval: handleEval(session, header.length); break;
    case proto::MessageType::GetVariable: handleGet(session, header.length); break;
    case proto::MessageType::PutVariable: handlePut(session, header.length); break;
    case proto::MessageType::Ping: handlePing(header.length); break;
    case proto::MessageType::Quit: quit(0);
    default: quit(3);  // not our protocol
    }
  }
}
