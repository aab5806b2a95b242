// Blocks, values and names.
#include "Value.h"

#include <new>

namespace tellurix {
namespace wire {
namespace {

// nothrow new makes allocate return nullptr when memory runs out, as Allocator requires, instead
// of throwing; release ignores the size.
class HeapAllocator : public Allocator {
public:
  void *allocate(std::size_t bytes) override { return ::operator new(bytes, std::nothrow); }
  void release(void *block, std::size_t) override { ::operator delete(block); }
};

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// One identifier starting at text[from], ending before `end`.
bool isIdentifier(const std::string &text, std::size_t from, std::size_t end) {
  if (from >= end || !isNameStart(text[from])) return false;
  for (std::size_t i = from + 1; i < end; ++i)
    if (!isNamePart(text[i])) return false;
  return true;
}

} // namespace

// One shared instance, so every heap block's owner pointer is the same object.
Allocator &heapAllocator() {
  static HeapAllocator allocator;
  return allocator;
}

// No owner is set, so reset and the destructor never free borrowed data.
Block Block::borrowed(const void *data, std::size_t bytes) {
  Block block;
  block._data = const_cast<void *>(data);
  block._bytes = bytes;
  return block;
}

Block Block::allocated(Allocator &allocator, std::size_t bytes) {
  Block block;
  // Zero elements still get a byte, so an empty array's data pointer is never null.
  block._data = allocator.allocate(bytes == 0 ? 1 : bytes);
  // On failure the block stays empty: no data, zero bytes, no owner.
  if (block._data) {
    block._bytes = bytes;
    block._owner = &allocator;
  }
  return block;
}

Block &Block::operator=(Block &&other) noexcept {
  if (this != &other) {
    // Releases this block's own data before taking over, and leaves other empty so its destructor
    // frees nothing.
    reset();
    _data = other._data;
    _bytes = other._bytes;
    _owner = other._owner;
    other._data = nullptr;
    other._bytes = 0;
    other._owner = nullptr;
  }
  return *this;
}

void *Block::take() {
  void *data = _data;
  _data = nullptr;
  _bytes = 0;
  _owner = nullptr;
  return data;
}

void Block::reset() {
  // Releases with 1 for a zero-byte block, the size allocated actually asked for.
  if (_owner && _data) _owner->release(_data, _bytes == 0 ? 1 : _bytes);
  _data = nullptr;
  _bytes = 0;
  _owner = nullptr;
}

std::uint64_t Value::nonZeros() const {
  // columnStart holds columns + 1 offsets, so entry dims[1] is the total; e.g. three columns give
  // four entries, and entry 3 is nnz.
  return columnStart.data() && dims.size() >= 2
             ? static_cast<const std::uint64_t *>(columnStart.data())[dims[1]]
             : 0;
}

const char *Value::octaveClassName() const {
  return className.empty() ? wire::className(classId) : className.c_str();
}

bool isValidName(const std::string &name) {
  return name.size() <= kMaxNameLength && isIdentifier(name, 0, name.size());
}

bool isValidFunctionName(const std::string &name) {
  if (name.size() > kMaxFunctionNameLength) return false;
  std::size_t from = 0;
  for (;;) {
    // Each dot-separated part must be an identifier, so "a.b" passes while "a..b", ".a" and "a."
    // fail on their empty part.
    const std::size_t dot = name.find('.', from);
    const std::size_t end = dot == std::string::npos ? name.size() : dot;
    if (!isIdentifier(name, from, end)) return false;
    if (dot == std::string::npos) return true;
    from = dot + 1;
  }
}

} // namespace wire
} // namespace tellurix
