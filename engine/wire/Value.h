// A value as it travels between client and server: a tree of arrays, cells and structs
// whose data blocks are either borrowed (when sending data that lives elsewhere) or owned
// (when received, handed over to the side's own array type without another copy).
#ifndef TELLURIX_WIRE_VALUE_H
#define TELLURIX_WIRE_VALUE_H

#include "ClassTable.h"
#include "engine_facts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tellurix {
namespace wire {

// Memory for received data blocks. Each side gives the kind its arrays adopt.
class Allocator {
public:
  virtual ~Allocator() = default;
  // nullptr when memory runs out.
  virtual void *allocate(std::size_t bytes) = 0;
  virtual void release(void *block, std::size_t bytes) = 0;
};

// operator new / delete: what Octave's arrays (std::allocator) adopt and free.
Allocator &heapAllocator();

class Block {
public:
  Block() = default;
  // Data that lives elsewhere and outlives the block.
  static Block borrowed(const void *data, std::size_t bytes);
  // A fresh block of bytes from allocator; empty (no data) when memory ran out.
  static Block allocated(Allocator &allocator, std::size_t bytes);
  ~Block() { reset(); }
  Block(Block &&other) noexcept { *this = std::move(other); }
  Block &operator=(Block &&other) noexcept;
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  void *data() const { return _data; }
  std::size_t bytes() const { return _bytes; }
  bool isOwned() const { return _owner != nullptr; }
  // Hands an owned block to the caller, who releases it the way its allocator says.
  void *take();
  void reset();

private:
  void *_data{};
  std::size_t _bytes{};
  Allocator *_owner{};
};

struct Value {
  ClassId classId{ClassId::Double};
  bool isComplex{false};
  std::vector<std::uint64_t> dims{0, 0};  // at least two
  // Octave's class name: set for Sparse ("double" or "logical"), Function and Unknown
  // (reported only: these carry no data); the others take it from the class table.
  std::string className;
  Block real;         // plain arrays: numel elements, column-major; sparse: the nnz values
  Block imag;         // complex only, laid out as real
  Block rowIndex;     // sparse: nnz u64 row indices
  Block columnStart;  // sparse: columns + 1 u64 offsets into rowIndex
  std::vector<std::string> fieldNames;  // struct, in order
  // cell: numel values, column-major; struct: numel * fields values, element by element.
  std::vector<Value> elements;

  // Sparse only: stored elements, and bytes of one value (8 for double, 1 for logical).
  std::uint64_t nonZeros() const;
  std::size_t sparseValueBytes() const { return className == "logical" ? 1 : 8; }
  const char *octaveClassName() const;
};

// The limits both ends keep, named once.
constexpr std::uint32_t kMaxDims = 64;
constexpr std::size_t kMaxNameLength = TELLURIX_MAX_NAME_LENGTH;  // workspace and field names
constexpr std::size_t kMaxClassNameLength = 256;  // longer names are cut when sent
constexpr std::size_t kMaxFunctionNameLength = 4096;
constexpr std::uint32_t kMaxDepth = ENG_MAX_DEPTH;  // cells and structs inside each other
constexpr std::uint32_t kMaxCallValues = ENG_MAX_CALL_VALUES;  // arguments or results of a call

// a times b into product, false when that overflows: every product of counts and sizes on
// either side is taken here.
inline bool multiplied(std::uint64_t a, std::uint64_t b, std::uint64_t &product) {
  if (a != 0 && b > UINT64_MAX / a) return false;
  product = a * b;
  return true;
}

// The elements of an array of shape dims, false when their product overflows.
template <typename Dims> bool elementCount(const Dims &dims, std::uint64_t &count) {
  count = 1;
  for (std::uint64_t d : dims)
    if (!multiplied(count, d, count)) return false;
  return true;
}

// Workspace, field and function names: a letter or underscore, then letters, digits and
// underscores; at most kMaxNameLength (functions: dots allowed between such parts).
bool isValidName(const std::string &name);
bool isValidFunctionName(const std::string &name);

} // namespace wire
} // namespace tellurix

#endif
