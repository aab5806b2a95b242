// The value codec: one encoder, one decoder.
#include "Codec.h"

#include <algorithm>
#include <cstring>

namespace tellurix {
namespace wire {
namespace {

// Every node takes at least its header and two dimensions: the most nodes a frame can hold.
constexpr std::uint64_t kSmallestNode = sizeof(NodeHeader) + 2 * sizeof(std::uint64_t);
// Padding source for appendBlock; padding never exceeds 7 bytes, so eight zeros always suffice.
const char kZeros[8] = {};

// The classes whose node writes a class name, padded, after its dimensions; every other class
// writes a zero name length.
bool carriesClassName(ClassId id) {
  return id == ClassId::Sparse || id == ClassId::Function || id == ClassId::Unknown ||
         id == ClassId::Void;
}

// Stores the message and returns false, so a caller can end with a single return fail(...).
bool fail(std::string &error, const std::string &message) {
  error = message;
  return false;
}

// ---- encoder -----------------------------------------------------------------------------

bool encodeNode(const Value &value, Encoding &out, std::uint32_t depth, std::string &error) {
  // Depth starts at 0 in encode and grows by one for each cell or struct child, so the limit
  // bounds the recursion.
  if (depth > kMaxDepth)
    return fail(error, "values nested deeper than " + std::to_string(kMaxDepth) + " levels");
  if (value.dims.size() < 2 || value.dims.size() > kMaxDims)
    return fail(error, "a value needs 2 to " + std::to_string(kMaxDims) + " dimensions");
  const ClassId id = value.classId;
  // Names are cut to kMaxClassNameLength bytes, and the header records the cut length, so header
  // and bytes agree.
  const std::string name =
      carriesClassName(id) ? value.className.substr(0, kMaxClassNameLength) : std::string();
  // The complex flag survives only for numeric and sparse classes; for any other class the
  // imaginary block is neither checked nor sent.
  const bool isComplex = value.isComplex && (isNumeric(id) || id == ClassId::Sparse);
  const NodeHeader header{static_cast<std::uint32_t>(id), isComplex ? kComplexFlag : 0u,
                          static_cast<std::uint32_t>(value.dims.size()),
                          static_cast<std::uint32_t>(name.size())};
  std::uint64_t count = 0;
  // The element count is checked before anything is appended, so a shape whose product overflows
  // adds no bytes.
  if (!elementCount(value.dims, count)) return fail(error, "element count overflows");
  out.appendBytes(&header, sizeof header);
  out.appendBytes(value.dims.data(), value.dims.size() * sizeof(std::uint64_t));
  if (!name.empty()) out.appendBlock(name.data(), name.size());

  // Only count * elementBytes bytes are sent, even when the blocks are larger. For example, a 3x4
  // double value sends 12 * 8 = 96 bytes per block.
  if (isPlainArray(id)) {
    std::uint64_t bytes = 0;
    if (!multiplied(count, elementBytes(id), bytes) || value.real.bytes() < bytes ||
        (isComplex && value.imag.bytes() < bytes))
      return fail(error, "data does not match the value's shape");
    out.appendBlock(value.real.data(), bytes);
    if (isComplex) out.appendBlock(value.imag.data(), bytes);
    return true;
  }
  switch (id) {
  // Compressed columns: nnz, then columns + 1 starts, then nnz row indices and values. A 3x2 value
  // with 4 non-zeros sends 8 bytes of nnz, 24 bytes of starts and 32 bytes of rows.
  case ClassId::Sparse: {
    if (value.dims.size() != 2) return fail(error, "sparse values have two dimensions");
    const std::uint64_t columns = value.dims[1];
    const std::uint64_t nnz = value.nonZeros();
    const std::size_t unit = value.sparseValueBytes();
    if (value.columnStart.bytes() < (columns + 1) * sizeof(std::uint64_t) ||
        value.rowIndex.bytes() < nnz * sizeof(std::uint64_t) || value.real.bytes() < nnz * unit ||
        (isComplex && value.imag.bytes() < nnz * unit))
      return fail(error, "sparse data does not match its shape");
    out.appendU64(nnz);
    out.appendBlock(value.columnStart.data(), (columns + 1) * sizeof(std::uint64_t));
    out.appendBlock(value.rowIndex.data(), nnz * sizeof(std::uint64_t));
    out.appendBlock(value.real.data(), nnz * unit);
    if (isComplex) out.appendBlock(value.imag.data(), nnz * unit);
    return true;
  }
  // A cell needs exactly numel children. Each child is encoded one level deeper, in the stored
  // order.
  case ClassId::Cell:
    if (value.elements.size() != count) return fail(error, "cell elements do not match its shape");
    for (const Value &element : value.elements)
      if (!encodeNode(element, out, depth + 1, error)) return false;
    return true;
  // A struct holds numel * fields children, element by element. For example, a 1x2 struct with
  // fields a and b needs 4 elements.
  case ClassId::Struct: {
    std::uint64_t slots = 0;
    if (!multiplied(count, value.fieldNames.size(), slots) || value.elements.size() != slots)
      return fail(error, "struct fields do not match its shape");
    out.appendU64(value.fieldNames.size());
    for (const std::string &field : value.fieldNames) {
      if (!isValidName(field)) return fail(error, "invalid field name");
      out.appendText(field);
    }
    for (const Value &element : value.elements)
      if (!encodeNode(element, out, depth + 1, error)) return false;
    return true;
  }
  // Function handles, unknown and void classes end after their header, dimensions and class name.
  default:
    return true;  // reported only
  }
}

// ---- decoder -----------------------------------------------------------------------------

class Decoder {
public:
  // left is the caller's counter. Every byte consumed is taken off it, so the caller sees how much
  // of the frame remains.
  Decoder(Source &in, std::uint64_t &left, Allocator &allocator, std::string &error)
      : _in(in), _left(left), _allocator(allocator), _error(error) {}

  bool node(Value &value, std::uint32_t depth);
  bool text(std::size_t maxLength, std::string &text);
  // What ended the decode; Ok while nothing has failed.
  DecodeStatus status(bool ok) const {
    // OutOfMemory is reported only when an allocation failed. Any other failure counts as
    // Malformed.
    return ok ? DecodeStatus::Ok : _outOfMemory ? DecodeStatus::OutOfMemory : DecodeStatus::Malformed;
  }

private:
  bool failed(const std::string &message) { return fail(_error, message); }
  bool read(void *buffer, std::uint64_t size);
  bool skipPadding(std::uint64_t size);
  // mayBorrow: the data may stay where the source lends it from.
  bool block(Block &block, std::uint64_t size, bool mayBorrow = false);
  bool plainData(Value &value, std::uint64_t count);
  bool sparseData(Value &value);
  bool children(Value &value, std::uint64_t count, std::uint32_t depth);
  bool fields(Value &value);

  Source &_in;
  std::uint64_t &_left;
  Allocator &_allocator;
  std::string &_error;
  bool _outOfMemory{false};
};

// The frame budget is checked before the source is touched, so no read ever crosses the frame, and
// a zero-size read never calls the source.
bool Decoder::read(void *buffer, std::uint64_t size) {
  if (size > _left) return failed("value runs past the end of its frame");
  if (size > 0 && !_in.read(buffer, static_cast<std::size_t>(size)))
    return failed("value cut short");
  _left -= size;
  return true;
}

// Reads the bytes that bring size up to a multiple of 8. For example, size 13 pads to 16, so 3
// bytes are read into the 8-byte scratch.
bool Decoder::skipPadding(std::uint64_t size) {
  char padding[8];
  return read(padding, paddedTo8(size) - size);
}

// Borrowed data is consumed through lend instead of read, so _left is lowered here by hand.
// Otherwise the bytes are copied into allocator memory, and a null result marks the decode as out
// of memory.
bool Decoder::block(Block &block, std::uint64_t size, bool mayBorrow) {
  if (size > _left) return failed("value runs past the end of its frame");
  if (const void *lent = mayBorrow && size > 0 ? _in.lend(static_cast<std::size_t>(size)) : nullptr) {
    block = Block::borrowed(lent, static_cast<std::size_t>(size));
    _left -= size;
    return skipPadding(size);
  }
  block = Block::allocated(_allocator, static_cast<std::size_t>(size));
  if (!block.data()) {
    _outOfMemory = true;
    return failed("out of memory");
  }
  return read(block.data(), size) && skipPadding(size);
}

// The length is checked against maxLength and the frame before any memory is grown. The string
// then grows 1 MiB at a time as bytes arrive, so a 3 MiB text takes three reads.
bool Decoder::text(std::size_t maxLength, std::string &text) {
  std::uint64_t length = 0;
  if (!read(&length, sizeof length)) return false;
  if (length > maxLength) return failed("text longer than " + std::to_string(maxLength));
  if (length > _left) return failed("value runs past the end of its frame");
  // Grown as bytes arrive, so a forged length costs no memory before its bytes do.
  constexpr std::uint64_t kStep = std::uint64_t(1) << 20;
  text.clear();
  while (text.size() < length) {
    const std::size_t have = text.size();
    const std::size_t step = static_cast<std::size_t>(std::min(kStep, length - have));
    text.resize(have + step);
    if (!read(&text[have], step)) return false;
  }
  return skipPadding(length);
}

// Logical data is kept as 0 and 1 whatever the sender wrote.
void normaliseLogical(Block &block, std::uint64_t count) {
  // Treats each element as one byte and turns any non-zero byte into 1.
  auto *bytes = static_cast<unsigned char *>(block.data());
  for (std::uint64_t i = 0; i < count; ++i) bytes[i] = bytes[i] != 0;
}

bool Decoder::plainData(Value &value, std::uint64_t count) {
  std::uint64_t bytes = 0;
  // Comparing with half of what is left keeps both blocks within the frame without computing 2 *
  // bytes, which could overflow.
  if (!multiplied(count, elementBytes(value.classId), bytes) ||
      (value.isComplex && bytes > _left / 2))
    return failed("value runs past the end of its frame");
  // Logical data is rewritten below, so it is always a copy of its own.
  const bool mayBorrow = value.classId != ClassId::Logical;
  if (!block(value.real, bytes, mayBorrow)) return false;
  if (value.isComplex && !block(value.imag, bytes, mayBorrow)) return false;
  if (value.classId == ClassId::Logical) normaliseLogical(value.real, count);
  return true;
}

// A sparse class name must be "double" or "logical". sparseValueBytes then sets the value unit,
// and a unit of 1 marks logical data.
bool Decoder::sparseData(Value &value) {
  if (value.dims.size() != 2) return failed("sparse values have two dimensions");
  if (value.className != "double" && value.className != "logical")
    return failed("sparse values are double or logical");
  if (value.className == "logical" && value.isComplex) return failed("logical values are real");
  const std::uint64_t rows = value.dims[0], columns = value.dims[1];
  std::uint64_t nnz = 0;
  if (!read(&nnz, sizeof nnz)) return false;
  const std::uint64_t unit = value.sparseValueBytes();
  // Column starts, row indices and values must all fit in what is left.
  if (columns >= _left / sizeof(std::uint64_t) || nnz > _left / (sizeof(std::uint64_t) + unit))
    return failed("value runs past the end of its frame");
  // The check above makes sure the frame can hold all the blocks without overflow. columns < left
  // / 8 keeps (columns + 1) * 8 within the frame, and nnz * (8 + unit) must also fit.
  if (!block(value.columnStart, (columns + 1) * sizeof(std::uint64_t)) ||
      !block(value.rowIndex, nnz * sizeof(std::uint64_t)) || !block(value.real, nnz * unit) ||
      (value.isComplex && !block(value.imag, nnz * unit)))
    return false;
  const auto *starts = static_cast<const std::uint64_t *>(value.columnStart.data());
  const auto *rowsOf = static_cast<const std::uint64_t *>(value.rowIndex.data());
  // Enforces compressed-column order: starts run from 0 to nnz without decreasing, and rows stay
  // below the row count and strictly increase within each column. For example, starts {0,2,2,3}
  // give three columns holding 2, 0 and 1 entries.
  if (starts[0] != 0 || starts[columns] != nnz) return failed("malformed sparse columns");
  for (std::uint64_t c = 0; c < columns; ++c) {
    if (starts[c] > starts[c + 1]) return failed("malformed sparse columns");
    for (std::uint64_t k = starts[c]; k < starts[c + 1]; ++k)
      if (rowsOf[k] >= rows || (k > starts[c] && rowsOf[k] <= rowsOf[k - 1]))
        return failed("malformed sparse rows");
  }
  // Logical sparse values get the same 0 and 1 normalisation as plain logical arrays.
  if (unit == 1) normaliseLogical(value.real, nnz);
  return true;
}

bool Decoder::children(Value &value, std::uint64_t count, std::uint32_t depth) {
  // Every child needs at least kSmallestNode bytes, 16 + 2 * 8 = 32. With 320 bytes left, at most
  // 10 children pass, so the resize below stays in proportion to the frame.
  if (count > _left / kSmallestNode) return failed("more elements than the frame can hold");
  value.elements.resize(static_cast<std::size_t>(count));
  for (Value &element : value.elements)
    if (!node(element, depth + 1)) return false;
  return true;
}

bool Decoder::fields(Value &value) {
  std::uint64_t count = 0;
  if (!read(&count, sizeof count)) return false;
  // Each field is charged 16 bytes against the frame before the vector is resized, which bounds
  // the count a forged frame can request.
  if (count > _left / (2 * sizeof(std::uint64_t))) return failed("more fields than the frame can hold");
  value.fieldNames.resize(static_cast<std::size_t>(count));
  for (std::string &field : value.fieldNames) {
    if (!text(kMaxNameLength, field)) return false;
    if (!isValidName(field)) return failed("invalid field name");
  }
  // Field names are compared pairwise, so two equal names are rejected.
  for (std::size_t i = 0; i < value.fieldNames.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (value.fieldNames[i] == value.fieldNames[j]) return failed("duplicate field name");
  return true;
}

bool Decoder::node(Value &value, std::uint32_t depth) {
  if (depth > kMaxDepth)
    return failed("values nested deeper than " + std::to_string(kMaxDepth) + " levels");
  NodeHeader header{};
  if (!read(&header, sizeof header)) return false;
  if (!isKnownClass(header.classId)) return failed("unknown class");
  if (header.ndims < 2 || header.ndims > kMaxDims) return failed("bad dimension count");
  // Longer names than we send are still read: the frame's length bounds them.
  if (header.classNameLength > _left) return failed("value runs past the end of its frame");
  // Any bit other than kComplexFlag is rejected.
  if ((header.flags & ~kComplexFlag) != 0) return failed("unknown flags");
  value.classId = static_cast<ClassId>(header.classId);
  value.isComplex = (header.flags & kComplexFlag) != 0;
  if (value.isComplex && !isNumeric(value.classId) && value.classId != ClassId::Sparse)
    return failed("only numeric values are complex");
  value.dims.resize(header.ndims);
  if (!read(value.dims.data(), header.ndims * sizeof(std::uint64_t))) return false;
  // Classes that carry a name must have a non-empty one, and other classes must have none. Unknown
  // may come either way.
  if (carriesClassName(value.classId) != (header.classNameLength != 0) &&
      value.classId != ClassId::Unknown)
    return failed("class name where none belongs");
  if (header.classNameLength != 0) {
    value.className.resize(header.classNameLength);
    if (!read(&value.className[0], header.classNameLength) ||
        !skipPadding(header.classNameLength))
      return false;
  }
  std::uint64_t count = 0;
  if (!elementCount(value.dims, count)) return failed("element count overflows");
  if (isPlainArray(value.classId)) return plainData(value, count);
  switch (value.classId) {
  case ClassId::Sparse: return sparseData(value);
  case ClassId::Cell: return children(value, count, depth);
  case ClassId::Struct: {
    if (!fields(value)) return false;
    std::uint64_t slots = 0;
    // Struct children number numel * fields. An overflowing product is rejected here, and children
    // bounds the result by the frame.
    if (!multiplied(count, value.fieldNames.size(), slots))
      return failed("more elements than the frame can hold");
    return children(value, slots, depth);
  }
  default: return true;  // reported only
  }
}

} // namespace

// A chunk is reserved up front, and a new one is started whenever the next bytes would not fit, so
// a chunk never reallocates. The deque never moves existing chunks either, so pointers recorded in
// _pieces stay valid.
void Encoding::appendBytes(const void *data, std::size_t size) {
  if (size == 0) return;
  if (_chunks.empty() || _chunks.back().capacity() - _chunks.back().size() < size) {
    _chunks.emplace_back();
    _chunks.back().reserve(std::max(kChunkBytes, size));
  }
  std::vector<char> &chunk = _chunks.back();
  char *at = chunk.data() + chunk.size();
  chunk.insert(chunk.end(), static_cast<const char *>(data), static_cast<const char *>(data) + size);
  // Bytes that follow the last piece in the same chunk extend it.
  if (!_pieces.empty() && static_cast<char *>(_pieces.back().iov_base) + _pieces.back().iov_len == at)
    _pieces.back().iov_len += size;
  else
    _pieces.push_back(iovec{at, size});
  _length += size;
}

void Encoding::appendBlock(const void *data, std::size_t size) {
  // Blocks under kReferencedBytes are copied. Larger ones are referenced where they lie, so their
  // memory must stay unchanged until the encoding is sent. For example, a 1000-byte block is
  // copied and a 20 KiB one is referenced.
  if (size < kReferencedBytes) {
    appendBytes(data, size);
  } else {
    _pieces.push_back(iovec{const_cast<void *>(data), size});
    _length += size;
  }
  // The padding is always copied, whichever way the data went.
  appendBytes(kZeros, static_cast<std::size_t>(paddedTo8(size) - size));
}

void Encoding::appendText(const std::string &text) {
  // Same layout that decodeText reads: u64 length, the bytes, then padding to 8.
  appendU64(text.size());
  appendBlock(text.data(), text.size());
}

bool encode(const Value &value, Encoding &out, std::string &error) {
  // Encoding starts at depth 0.
  return encodeNode(value, out, 0, error);
}

bool MemorySource::read(void *buffer, std::size_t size) {
  // A read that asks for more than remains fails without consuming anything.
  if (size > _left) return false;
  std::memcpy(buffer, _next, size);
  _next += size;
  _left -= size;
  return true;
}

DecodeStatus decode(Source &in, std::uint64_t &left, Allocator &allocator, Value &out,
                    std::string &error) {
  Decoder decoder(in, left, allocator, error);
  // The status comes from the root node's result together with the out-of-memory flag.
  return decoder.status(decoder.node(out, 0));
}

DecodeStatus decodeText(Source &in, std::uint64_t &left, std::size_t maxLength,
                        std::string &text, std::string &error) {
  // text fills a std::string and never calls block, so the heap allocator given here is not used
  // on this path.
  Decoder decoder(in, left, heapAllocator(), error);
  return decoder.status(decoder.text(maxLength, text));
}

} // namespace wire
} // namespace tellurix
