// GetVariable and PutVariable: workspace values to and from their encoding on the channel.
#include "EngineServer.h"

#include <algorithm>
#include <complex>
#include <memory>
#include <new>

#include <octave/lex.h>

namespace tellurix {
namespace proto = protocol;

namespace {

// 65536 doubles, so 512 KiB of staging. sendComplexValue and receiveComplex move complex data in
// chunks of at most this many values. For example, 100000 elements go as chunks of 65536 and
// 34464, once for the real parts and once for the imaginary ones.
constexpr std::size_t kBounceDoubles = 1 << 16;  // 512 KiB staging for complex data

// iovec's iov_base is a plain void pointer, so the const is cast away to describe bytes that are
// only sent, never changed here.
iovec piece(const void *data, std::size_t size) { return iovec{const_cast<void *>(data), size}; }

// A workspace name: an identifier that is not one of Octave's keywords.
bool isVariableName(const std::string &name) {
  // handleGet and receivePut both use this check, so a keyword is refused as a name in both
  // directions even when proto::isValidName accepts it.
  return proto::isValidName(name.c_str()) && !octave::iskeyword(name);
}

// The order of the tests matters. Sparse is tested first, so a sparse double matrix goes as
// kSparseClass, not kDoubleClass. Double and char are tested next. Every other value is matched on
// its class name, so an int16 array maps to kInt16Class.
proto::WireClass classIdOf(const octave_value &value) {
  if (value.issparse()) return proto::kSparseClass;
  if (value.is_double_type()) return proto::kDoubleClass;
  if (value.is_char_matrix() || value.is_string()) return proto::kCharClass;
  // A function-local static, built once and then only read.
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
  // The 13 entries are compared in order. A name matching none of them, such as a user class's
  // name, falls through to kUnknownClass.
  const std::string name = value.class_name();
  for (const auto &known : classes)
    if (name == known.name) return known.id;
  return proto::kUnknownClass;
}

// Fills a buffer Octave's array adopts, so the data is neither zero-filled nor copied again.
template <typename T> T *allocateElements(std::uint64_t count) {
  // The elements are left unconstructed. Every element must be written (by readPayload here)
  // before the array that adopts the pointer is used.
  return std::allocator<T>().allocate(static_cast<std::size_t>(count));
}

} // namespace

// ---- GetVariable ------------------------------------------------------------------------

// Sends header, dims and class name, then the data pieces, in one Value reply. Large data
// pieces must stay unchanged until the next request (hold them in _sentData).
void EngineServer::sendValue(proto::WireClass classId, bool isComplex, const dim_vector &dims,
                             const std::string &className, std::vector<iovec> data,
                             std::uint64_t dataLength) {
  // Every Value reply starts with these two words: the status kOk and a zero word.
  std::uint32_t words[2] = {proto::kOk, 0};
  // The header carries the class name's unpadded length. The receiver pads that length itself to
  // know how many bytes to skip.
  proto::ValueHeader header{static_cast<std::uint32_t>(classId), isComplex ? 1u : 0u,
                            static_cast<std::uint32_t>(dims.ndims()),
                            static_cast<std::uint32_t>(className.size())};
  // One 64-bit count per dimension. For example, a 3x4 array sends {3, 4}.
  std::vector<std::uint64_t> shape(dims.ndims());
  for (int i = 0; i < dims.ndims(); ++i) shape[i] = static_cast<std::uint64_t>(dims(i));
  std::string padded = className;
  // The class name is NUL-padded to proto::paddedTo8's length, matching the
  // readText(paddedTo8(...)) on the receiving side in receivePut.
  padded.resize(proto::paddedTo8(className.size()), '\0');
  // These pieces point at locals of this function, so the write at the end must happen before they
  // go out of scope.
  std::vector<iovec> payload = {piece(words, sizeof words), piece(&header, sizeof header),
                                piece(shape.data(), shape.size() * sizeof(std::uint64_t)),
                                piece(padded.data(), padded.size())};
  // The frame length counts only what follows the frame header. dataLength may announce bytes that
  // are not in data: sendComplexValue passes no pieces and writes its data itself right after this
  // call returns.
  std::uint64_t length = 0;
  for (const iovec &p : payload) length += p.iov_len;
  length += dataLength;
  // The frame header is built after the length is summed and inserted at the front. That way its
  // own size is never counted in the length.
  proto::FrameHeader frame{proto::kMagic, static_cast<std::uint32_t>(proto::MessageType::Value),
                           length};
  payload.insert(payload.begin(), piece(&frame, sizeof frame));
  payload.insert(payload.end(), data.begin(), data.end());
  // A failed write goes to channelBroken() instead of returning a status.
  if (!proto::writeVectorSplicingLargePieces(_out, payload)) channelBroken();
}

// Complex data travels as all real parts, then all imaginary parts: split through a
// small staging buffer so no second full-size copy is made.
void EngineServer::sendComplexValue(const ComplexNDArray &array) {
  // The header announces all 2 * count * 8 bytes, and the loops below must write exactly that
  // many. For example, 3 elements mean 48 bytes.
  const std::uint64_t count = static_cast<std::uint64_t>(array.numel());
  sendValue(proto::kDoubleClass, true, array.dims(), "double", {}, 2 * count * sizeof(double));
  // std::complex<double> is laid out as a (real, imaginary) pair. So element k's real part is at
  // 2k and its imaginary part at 2k+1.
  const double *interleaved = reinterpret_cast<const double *>(array.data());
  std::unique_ptr<double[]> staging(new double[kBounceDoubles]);
  // Part 0 gathers and writes every real part, then part 1 does the same for every imaginary part.
  for (int part = 0; part < 2; ++part) {
    for (std::uint64_t first = 0; first < count; first += kBounceDoubles) {
      const std::uint64_t n = std::min<std::uint64_t>(kBounceDoubles, count - first);
      for (std::uint64_t i = 0; i < n; ++i) staging[i] = interleaved[2 * (first + i) + part];
      if (!proto::writeAll(_out, staging.get(), n * sizeof(double))) channelBroken();
    }
  }
}

void EngineServer::handleGet(std::uint64_t length) {
  // The whole payload is the name, read as length bytes.
  const std::string name = readText(length, length);
  if (!isVariableName(name)) {
    sendStatus(proto::MessageType::Value, proto::kFailed, "invalid variable name");
    return;
  }
  // variable() returns an undefined value both for a missing name and when Octave throws.
  const octave_value value = _session.variable(name);
  if (!value.is_defined()) {
    sendStatus(proto::MessageType::Value, proto::kFailed, "undefined variable " + name);
    return;
  }
  try {
    const proto::WireClass classId = classIdOf(value);
    // Complex doubles take the split path. Real doubles and chars are sent from the variable's own
    // data.
    if (classId == proto::kDoubleClass && value.iscomplex()) {
      sendComplexValue(value.complex_array_value());
    } else if (classId == proto::kDoubleClass) {
      // Shares the variable's data (ranges and diagonal matrices become full here).
      const NDArray array = value.array_value();
      // _sentData keeps a reference to the data the reply points at until the next request
      // replaces it, as sendValue requires.
      _sentData = array;
      // For example, a 3x4 real array is 96 bytes.
      const std::size_t bytes = static_cast<std::size_t>(array.numel()) * sizeof(double);
      sendValue(classId, false, array.dims(), "double", {piece(array.data(), bytes)}, bytes);
    } else if (classId == proto::kCharClass) {
      const charNDArray array = value.char_array_value();
      // The '\'' makes it a single-quoted char array. The data goes one byte per element, so "abc"
      // is 3 bytes.
      _sentData = octave_value(array, '\'');
      const std::size_t bytes = static_cast<std::size_t>(array.numel());
      sendValue(classId, false, array.dims(), "char", {piece(array.data(), bytes)}, bytes);
    } else {
      // Reported only: class and shape, no data.
      sendValue(classId, false, value.dims(), value.class_name(), {}, 0);
    }
  } catch (const octave::execution_exception &failure) {
    // Conversion errors, such as from array_value, reach the client as the failure message of a
    // Value reply.
    sendStatus(proto::MessageType::Value, proto::kFailed, failure.message());
  } catch (const std::bad_alloc &) {
    sendStatus(proto::MessageType::Value, proto::kFailed, "out of memory");
  }
}

// ---- PutVariable ------------------------------------------------------------------------

octave_value EngineServer::receiveReal(const dim_vector &dims, std::uint64_t count,
                                       std::uint64_t &left) {
  // With no elements nothing is read; receivePut has already checked that no data bytes are left.
  if (count == 0) return octave_value(NDArray(dims));
  // readPayload fills all count * 8 bytes and lowers left by that many. The NDArray then adopts
  // the buffer, with no copy or zero fill.
  double *data = allocateElements<double>(count);
  readPayload(data, count * sizeof(double), left);
  return octave_value(NDArray(Array<double>(data, dims)));
}

octave_value EngineServer::receiveComplex(const dim_vector &dims, std::uint64_t count,
                                          std::uint64_t &left) {
  if (count == 0) return octave_value(ComplexNDArray(dims));
  Complex *data = allocateElements<Complex>(count);
  double *interleaved = reinterpret_cast<double *>(data);
  // This is the mirror of sendComplexValue. The first pass reads real parts into the even slots
  // and the second reads imaginary parts into the odd slots. For example, with 3 elements, 24
  // bytes go to slots 0, 2 and 4, then 24 to slots 1, 3 and 5.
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

octave_value EngineServer::receiveChars(const dim_vector &dims, std::uint64_t count,
                                        std::uint64_t &left) {
  // Char arrays are received as single-quoted strings, one byte per element.
  if (count == 0) return octave_value(charNDArray(dims), '\'');
  char *data = allocateElements<char>(count);
  readPayload(data, count, left);
  return octave_value(charNDArray(Array<char>(data, dims)), '\'');
}

// Reads the whole PutVariable payload into value; false with a message when it is refused.
bool EngineServer::receivePut(std::uint64_t length, std::string &name, octave_value &value,
                              std::string &refusal) {
  // left is the count of payload bytes not yet consumed, passed by reference to every read. refuse
  // skips whatever remains, so the stream stops at the start of the next frame whatever the point
  // of refusal.
  std::uint64_t left = length;
  auto refuse = [this, &left, &refusal](const std::string &message) {
    skipRest(left);
    refusal = message;
    return false;
  };
  std::uint64_t nameLength = 0;
  readPayload(&nameLength, sizeof nameLength, left);
  // The length is checked before the name is read, so a huge announced length is skipped, never
  // read into a string.
  if (nameLength > 63) return refuse("invalid variable name");
  name = readText(nameLength, left);
  proto::ValueHeader header{};
  readPayload(&header, sizeof header, left);
  // ndims is bounded before it sizes the shape vector.
  if (header.ndims < 2 || header.ndims > proto::kMaxDims || header.classNameLength > 256)
    return refuse("malformed value");
  std::vector<std::uint64_t> shape(header.ndims);
  readPayload(shape.data(), shape.size() * sizeof(std::uint64_t), left);
  // The class name is read only to consume it; header.classId alone decides the kind.
  readText(proto::paddedTo8(header.classNameLength), left);
  std::uint64_t count = 0, bytes = 0;
  const bool isComplex = header.isComplex != 0;
  if (!isVariableName(name)) return refuse("invalid variable name");
  if (header.classId != proto::kDoubleClass && header.classId != proto::kCharClass)
    return refuse("only double and char arrays can be put");
  // The data must fill exactly the rest of the frame, and count must fit Octave's index type. For
  // example, a real 2x3 double has count 6, and receiveReal then reads 48 bytes.
  if (!proto::elementCount(shape.data(), header.ndims, count) ||
      !proto::dataBytes(header.classId, isComplex, count, bytes) || bytes != left ||
      count > static_cast<std::uint64_t>(dim_vector::dim_max()))
    return refuse("malformed value");
  dim_vector dims;
  dims.resize(static_cast<int>(header.ndims));
  for (std::uint32_t i = 0; i < header.ndims; ++i) dims(i) = static_cast<octave_idx_type>(shape[i]);
  // For example, a shape sent as 2x3x1 becomes 2x3.
  dims.chop_trailing_singletons();
  try {
    if (header.classId == proto::kCharClass)
      value = receiveChars(dims, count, left);
    else if (isComplex)
      value = receiveComplex(dims, count, left);
    else
      value = receiveReal(dims, count, left);
  } catch (const std::bad_alloc &) {
    // An allocation failure leaves the unread data counted in left, so refuse skips it all and the
    // framing stays intact.
    return refuse("out of memory");
  }
  return true;
}

bool EngineServer::receivePutDecision() {
  proto::FrameHeader header{};
  // The decision is a separate frame with no payload. Anything other than PutCommit or PutAbort, a
  // nonzero length or a failed read ends the process through quit(3).
  if (!_input.readFrameHeader(header) || header.length != 0) quit(3);
  if (header.type == static_cast<std::uint32_t>(proto::MessageType::PutCommit)) return true;
  if (header.type == static_cast<std::uint32_t>(proto::MessageType::PutAbort)) return false;
  quit(3);  // not our protocol
}

void EngineServer::handlePut(std::uint64_t length) {
  std::string name, error;
  octave_value value;
  // receivePut consumes the whole payload even when it refuses. The decision frame is read next in
  // every case, so the stream stays aligned.
  const bool received = receivePut(length, name, value, error);
  // The old value stays until the new one has arrived whole and the client still wants it.
  if (!receivePutDecision()) return sendStatus(proto::MessageType::Status, proto::kFailed, "interrupted");
  // error carries either receivePut's refusal or assign's message. Both failures are sent as the
  // same kFailed Status reply.
  if (received && _session.assign(name, value, error))
    sendStatus(proto::MessageType::Status, proto::kOk, "");
  else
    sendStatus(proto::MessageType::Status, proto::kFailed, error);
}

} // namespace tellurix
