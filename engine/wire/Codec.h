// The value codec both ends share: one encoder, one decoder.
//
// A value is a node: NodeHeader, ndims u64 dimensions, then by class
//   plain arrays (numeric, logical, char): the real block, then the imaginary block when
//     complex, each padded to 8 bytes;
//   sparse:  u64 nnz, columns + 1 u64 column starts, nnz u64 row indices, the values
//     (and imaginary values), padded;
//   cell:    numel nodes, column-major;
//   struct:  u64 field count, each field name as u64 length and padded bytes, then numel *
//     fields nodes, element by element;
//   function handles and other classes: nothing (they are reported, not carried).
// Sparse, function and unknown nodes carry their class name, padded, after the dimensions.
// Integers are in the byte order of both ends (the same build, little-endian).
#ifndef TELLURIX_WIRE_CODEC_H
#define TELLURIX_WIRE_CODEC_H

#include "Value.h"

#include <sys/uio.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tellurix {
namespace wire {

struct NodeHeader {
  std::uint32_t classId;  // ClassId
  std::uint32_t flags;    // kComplexFlag
  std::uint32_t ndims;
  std::uint32_t classNameLength;
};
static_assert(sizeof(NodeHeader) == 16, "node header is 16 bytes");
constexpr std::uint32_t kComplexFlag = 1;

inline std::uint64_t paddedTo8(std::uint64_t n) { return (n + 7) & ~std::uint64_t(7); }

// Bytes laid out for sending: small pieces are gathered into chunks of its own, large data
// blocks are referenced where they lie (they must stay unchanged until sent).
class Encoding {
public:
  void appendBytes(const void *data, std::size_t size);
  // Data that is referenced rather than copied when large; padded to 8 bytes.
  void appendBlock(const void *data, std::size_t size);
  void appendU64(std::uint64_t value) { appendBytes(&value, sizeof value); }
  void appendText(const std::string &text);  // u64 length, bytes, padding
  const std::vector<iovec> &pieces() const { return _pieces; }
  std::uint64_t length() const { return _length; }

private:
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  static constexpr std::size_t kReferencedBytes = 16 * 1024;
  std::deque<std::vector<char>> _chunks;
  std::vector<iovec> _pieces;
  std::uint64_t _length{0};
};

// Appends value (and everything inside it). False, with a message, for a value that breaks
// a limit or whose blocks do not match its shape.
bool encode(const Value &value, Encoding &out, std::string &error);

// Where a decoder reads from: the pipe, or bytes in memory.
class Source {
public:
  virtual ~Source() = default;
  // False at end of input or on error.
  virtual bool read(void *buffer, std::size_t size) = 0;
  // The next size bytes where they lie, consumed without a copy, for a source that can lend
  // them (and its reader's promise to keep them as they are); nullptr otherwise.
  virtual const void *lend(std::size_t size) {
    (void)size;
    return nullptr;
  }
};

class MemorySource : public Source {
public:
  MemorySource(const void *data, std::size_t size)
      : _next(static_cast<const char *>(data)), _left(size) {}
  bool read(void *buffer, std::size_t size) override;

private:
  const char *_next;
  std::size_t _left;
};

// How a decode ended. A message says more for every status but Ok.
enum class DecodeStatus {
  Ok,
  Malformed,    // breaks a limit or the layout, or the input ended early
  OutOfMemory,  // well formed so far, but the allocator ran out: what is left can be skipped
};

// Reads one value of at most `left` bytes, counting down what it consumed. Every count is
// checked against what is left of the frame before anything is allocated, so a forged
// frame costs at most memory in proportion to its length.
DecodeStatus decode(Source &in, std::uint64_t &left, Allocator &allocator, Value &out,
                    std::string &error);

// A text of at most maxLength bytes as appendText lays it out.
DecodeStatus decodeText(Source &in, std::uint64_t &left, std::size_t maxLength,
                        std::string &text, std::string &error);

} // namespace wire
} // namespace tellurix

#endif
