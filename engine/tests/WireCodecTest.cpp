// The value codec alone, no engine: values round-trip through encode and decode, and
// malformed frames each give a clean error and cost no memory beyond their own size.
#include "Codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Every allocation of this test program is counted, so a decoder that allocates what a
// forged count claims shows up, whatever container it allocates through.
namespace {
// Running total of bytes requested from the global operator new by any code in the program. It
// only grows, so a test reads the difference across one call.
std::size_t allocatedBytes = 0;
}

// Replacing the global allocation functions routes std::vector, std::string and every other
// standard container through the counter. A zero-byte request is given one byte, because malloc(0)
// may return null and would then throw here.
void *operator new(std::size_t size) {
  allocatedBytes += size;
  if (void *block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The nothrow form is counted too and returns null on failure instead of throwing, so a decoder
// that uses it still shows in the total.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  allocatedBytes += size;
  return std::malloc(size == 0 ? 1 : size);
}
// Frees need no bookkeeping because the counter measures bytes requested, not bytes live. The
// sized form is replaced as well, so every block from malloc goes back through free.
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }

namespace {

using tellurix::wire::Block;
using tellurix::wire::ClassId;
using tellurix::wire::Value;
namespace wire = tellurix::wire;

// ---- building values and bytes -------------------------------------------------------------

// Values own their data through the heap allocator, like a decoded one.
Value plain(ClassId id, std::vector<std::uint64_t> dims, const std::vector<unsigned char> &bytes,
            bool isComplex = false) {
  Value value;
  value.classId = id;
  value.dims = std::move(dims);
  value.isComplex = isComplex;
  // The data block is sized to the given bytes, not to the shape, which lets a test build a value
  // whose data is shorter than its dims claim.
  value.real = Block::allocated(wire::heapAllocator(), bytes.size());
  // The copy is skipped for empty data, so the pointer of a zero-byte block is never handed to
  // memcpy.
  if (!bytes.empty()) std::memcpy(value.real.data(), bytes.data(), bytes.size());
  // The imaginary part is the bitwise complement of the real bytes, so a codec that swapped or
  // duplicated the two halves fails the byte comparison.
  if (isComplex) {
    value.imag = Block::allocated(wire::heapAllocator(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
      static_cast<unsigned char *>(value.imag.data())[i] = static_cast<unsigned char>(~bytes[i]);
  }
  return value;
}

// Raw doubles in host byte order, for plain() or for splicing after a hand-built header; {1.5, -2}
// gives 16 bytes.
std::vector<unsigned char> doubles(std::initializer_list<double> list) {
  std::vector<unsigned char> bytes(list.size() * sizeof(double));
  std::memcpy(bytes.data(), list.begin(), bytes.size());
  return bytes;
}

// Nothing checks that the element count matches the dims, which lets tests build cells that break
// that rule.
Value cellOf(std::vector<Value> elements, std::vector<std::uint64_t> dims) {
  Value value;
  value.classId = ClassId::Cell;
  value.dims = std::move(dims);
  value.elements = std::move(elements);
  return value;
}

Value cellOfOne(Value element) {
  std::vector<Value> elements;
  elements.push_back(std::move(element));
  return cellOf(std::move(elements), {1, 1});
}

Value sparseValue() {
  // [0 2; 3 0] stored by column: (2,1)=3, (1,2)=2.
  Value value;
  value.classId = ClassId::Sparse;
  value.className = "double";
  value.dims = {2, 2};
  // Column starts hold one entry per column plus one: column 0 owns entry 0 and column 1 owns
  // entry 1. Row indices are zero-based, so row 1 is the second row.
  const std::uint64_t starts[] = {0, 1, 2}, rows[] = {1, 0};
  value.columnStart = Block::allocated(wire::heapAllocator(), sizeof starts);
  std::memcpy(value.columnStart.data(), starts, sizeof starts);
  value.rowIndex = Block::allocated(wire::heapAllocator(), sizeof rows);
  std::memcpy(value.rowIndex.data(), rows, sizeof rows);
  // Only the nonzeros are stored, one double per row index, so real holds 16 bytes for two
  // entries.
  const std::vector<unsigned char> values = doubles({3, 2});
  value.real = Block::allocated(wire::heapAllocator(), values.size());
  std::memcpy(value.real.data(), values.data(), values.size());
  return value;
}

// A 2x2 cell that mixes the kinds of part the codec handles: a 1x2 struct holding an empty char
// and a cell around a sparse matrix, a complex double, a three-dimensional logical, and a function
// handle with no data.
Value nested() {
  Value record;
  record.classId = ClassId::Struct;
  record.dims = {1, 2};
  record.fieldNames = {"name", "data"};
  // Four elements: two fields times two struct elements.
  record.elements.push_back(plain(ClassId::Char, {1, 2}, {'h', 'i'}));
  // The bytes 0x34 and 0x12 make one int16 whose value depends on host byte order; the round trip
  // only compares bytes.
  record.elements.push_back(plain(ClassId::Int16, {1, 1}, {0x34, 0x12}));
  record.elements.push_back(plain(ClassId::Char, {0, 0}, {}));
  record.elements.push_back(cellOfOne(sparseValue()));
  std::vector<Value> parts;
  parts.push_back(std::move(record));
  parts.push_back(plain(ClassId::Double, {1, 2}, doubles({1.5, -2}), true));
  parts.push_back(plain(ClassId::Logical, {2, 1, 2}, {1, 0, 0, 1}));
  Value handle;
  // A function handle carries only its class name and shape, with no data blocks.
  handle.classId = ClassId::Function;
  handle.dims = {1, 1};
  handle.className = "function_handle";
  parts.push_back(std::move(handle));
  return cellOf(std::move(parts), {2, 2});
}

// An Encoding hands out its frame as iovec pieces; joining them in order gives the bytes a
// receiver reads.
std::vector<unsigned char> bytesOf(const wire::Encoding &encoding) {
  std::vector<unsigned char> bytes;
  for (const iovec &piece : encoding.pieces()) {
    const auto *begin = static_cast<const unsigned char *>(piece.iov_base);
    bytes.insert(bytes.end(), begin, begin + piece.iov_len);
  }
  return bytes;
}

// Failures are recorded with EXPECT, because ASSERT cannot be used in a helper that returns a
// value. Every frame must be a whole number of 8-byte words.
std::vector<unsigned char> encoded(const Value &value) {
  wire::Encoding encoding;
  std::string error;
  EXPECT_TRUE(wire::encode(value, encoding, error)) << error;
  EXPECT_EQ(encoding.length() % 8, 0u);
  return bytesOf(encoding);
}

// What one decode call did: success, status and message, how many frame bytes it left unread, and
// the bytes allocated during it.
struct DecodeResult {
  bool ok;
  wire::DecodeStatus status;
  std::string error;
  std::uint64_t left;
  std::size_t allocated;
};

// The whole buffer is the frame budget. left counts down as decode reads, so a frame read exactly
// ends at 0.
DecodeResult decodeBytes(const std::vector<unsigned char> &bytes, Value &out,
                         wire::Allocator &allocator = wire::heapAllocator()) {
  wire::MemorySource source(bytes.data(), bytes.size());
  std::uint64_t left = bytes.size();
  std::string error;
  const std::size_t before = allocatedBytes;
  const wire::DecodeStatus status = wire::decode(source, left, allocator, out, error);
  return {status == wire::DecodeStatus::Ok, status, error, left, allocatedBytes - before};
}

// Compares recursively, with where naming the path of element indices; "6/0/3" is the fourth child
// of the first element of value 6.
void expectSame(const Value &a, const Value &b, const std::string &where) {
  ASSERT_EQ(a.classId, b.classId) << where;
  EXPECT_EQ(a.isComplex, b.isComplex) << where;
  EXPECT_EQ(a.dims, b.dims) << where;
  EXPECT_STREQ(a.octaveClassName(), b.octaveClassName()) << where;
  EXPECT_EQ(a.fieldNames, b.fieldNames) << where;
  // A pointer-to-member loop over the four blocks checks each block's length and then its content.
  // An empty block's pointer is never passed to memcmp.
  for (auto part : {&Value::real, &Value::imag, &Value::rowIndex, &Value::columnStart}) {
    ASSERT_EQ((a.*part).bytes(), (b.*part).bytes()) << where;
    if ((a.*part).bytes() > 0)
      EXPECT_EQ(std::memcmp((a.*part).data(), (b.*part).data(), (a.*part).bytes()), 0) << where;
  }
  // ASSERT on the count stops the loop before it indexes past the shorter list.
  ASSERT_EQ(a.elements.size(), b.elements.size()) << where;
  for (std::size_t i = 0; i < a.elements.size(); ++i)
    expectSame(a.elements[i], b.elements[i], where + "/" + std::to_string(i));
}

// ---- round trips ---------------------------------------------------------------------------

TEST(WireCodec, ValuesComeBackAsTheyWent) {
  // Covers real and complex plain arrays, a zero-sized dimension, four dimensions, sparse, the
  // nested mix and an empty cell.
  std::vector<Value> values;
  values.push_back(plain(ClassId::Double, {2, 2}, doubles({1, 2, 3, 4})));
  values.push_back(plain(ClassId::Single, {1, 1}, {0, 0, 0x80, 0x3f}, true));
  values.push_back(plain(ClassId::Uint64, {0, 3}, {}));
  values.push_back(plain(ClassId::Char, {1, 3}, {'a', 'b', 'c'}));
  values.push_back(plain(ClassId::Int8, {1, 1, 1, 2}, {0x80, 0x7f}));
  values.push_back(sparseValue());
  values.push_back(nested());
  values.push_back(cellOf({}, {0, 0}));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::vector<unsigned char> bytes = encoded(values[i]);
    Value back;
    const DecodeResult result = decodeBytes(bytes, back);
    ASSERT_TRUE(result.ok) << i << ": " << result.error;
    // Decoding must consume the frame exactly.
    EXPECT_EQ(result.left, 0u) << i;
    expectSame(values[i], back, std::to_string(i));
  }
}

// After encoding and decoding, any nonzero logical byte must read as 1, so 7 and 255 become 1 and
// 0 stays 0.
TEST(WireCodec, LogicalDataIsZeroOrOne) {
  const std::vector<unsigned char> bytes = encoded(plain(ClassId::Logical, {1, 3}, {0, 7, 255}));
  Value back;
  ASSERT_TRUE(decodeBytes(bytes, back).ok);
  const auto *data = static_cast<const unsigned char *>(back.real.data());
  EXPECT_EQ(std::vector<unsigned char>(data, data + 3), (std::vector<unsigned char>{0, 1, 1}));
}

// Each case must fail in encode with a nonempty message.
TEST(WireCodec, EncoderRefusesValuesThatBreakTheLimits) {
  struct Case {
    const char *what;
    Value value;
  };
  std::vector<Case> cases;
  // A 2x2 shape needs 4 doubles (32 bytes), and only 8 bytes are given.
  cases.push_back({"data shorter than the shape", plain(ClassId::Double, {2, 2}, doubles({1}))});
  cases.push_back({"one dimension", plain(ClassId::Double, {1}, doubles({1}))});
  // Starts as a 1x1 cell, then becomes a struct with one field whose name contains a space, plus
  // one element to fill the slot.
  Value badField = cellOf({}, {1, 1});
  badField.classId = ClassId::Struct;
  badField.fieldNames = {"not valid"};
  badField.elements.push_back(Value{});
  cases.push_back({"invalid field name", std::move(badField)});
  cases.push_back({"cell elements missing", cellOf({}, {1, 2})});
  Value deep = cellOf({}, {0, 0});
  // The loop wraps kMaxDepth + 2 cells around an empty one, so the outermost value sits more than
  // kMaxDepth levels above the innermost.
  for (std::uint32_t i = 0; i <= wire::kMaxDepth + 1; ++i) {
    deep = cellOfOne(std::move(deep));
  }
  cases.push_back({"nested too deep", std::move(deep)});
  for (const Case &c : cases) {
    wire::Encoding encoding;
    std::string error;
    EXPECT_FALSE(wire::encode(c.value, encoding, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// A 1000-character class name comes back cut to kMaxClassNameLength characters; the round trip
// succeeds instead of failing.
TEST(WireCodec, LongClassNamesAreCutNotRefused) {
  Value object;
  object.classId = ClassId::Unknown;
  object.dims = {1, 1};
  object.className = std::string(1000, 'k');
  Value back;
  ASSERT_TRUE(decodeBytes(encoded(object), back).ok);
  EXPECT_EQ(back.className, std::string(wire::kMaxClassNameLength, 'k'));
}

// ---- malformed frames ------------------------------------------------------------------------

void putU32(std::vector<unsigned char> &bytes, std::uint32_t value) {
  // Host byte order, the same order in which the decoder reads these hand-built frames.
  const auto *p = reinterpret_cast<const unsigned char *>(&value);
  bytes.insert(bytes.end(), p, p + 4);
}
void putU64(std::vector<unsigned char> &bytes, std::uint64_t value) {
  const auto *p = reinterpret_cast<const unsigned char *>(&value);
  bytes.insert(bytes.end(), p, p + 8);
}
// A hand-built value header: four 32-bit words (class, flags, dimension count, name length), then
// each dimension as 64 bits. A 2x2 header is 16 + 16 = 32 bytes.
std::vector<unsigned char> header(std::uint32_t classId, std::uint32_t flags,
                                  std::vector<std::uint64_t> dims, std::uint32_t nameLength = 0) {
  std::vector<unsigned char> bytes;
  putU32(bytes, classId);
  putU32(bytes, flags);
  putU32(bytes, static_cast<std::uint32_t>(dims.size()));
  putU32(bytes, nameLength);
  for (std::uint64_t d : dims) putU64(bytes, d);
  return bytes;
}
// The left side is taken by value, so chains of + build frames on temporaries.
std::vector<unsigned char> operator+(std::vector<unsigned char> a, const std::vector<unsigned char> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<unsigned char> u64s(std::initializer_list<std::uint64_t> values) {
  std::vector<unsigned char> bytes;
  for (std::uint64_t v : values) putU64(bytes, v);
  return bytes;
}
// A text is its 64-bit length, its characters, then zeros up to a multiple of 8; "a" becomes 8 + 1
// bytes padded to 16.
std::vector<unsigned char> text(const std::string &s) {
  std::vector<unsigned char> bytes = u64s({s.size()});
  bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.resize(wire::paddedTo8(bytes.size()), 0);
  return bytes;
}

// depth 1x1 cell headers, each the single element of the one before, ending in an empty double.
// 10000 gives 10001 * 32 = 320,032 bytes.
std::vector<unsigned char> nestedCells(int depth) {
  std::vector<unsigned char> bytes;
  for (int i = 0; i < depth; ++i) bytes = bytes + header(std::uint32_t(ClassId::Cell), 0, {1, 1});
  return bytes + header(std::uint32_t(ClassId::Double), 0, {0, 0});
}

// 2^62 as a count is far past any frame, and times 4 bytes it already overflows 64 bits.
constexpr std::uint64_t kHuge = std::uint64_t(1) << 62;
const std::uint32_t kDouble = std::uint32_t(ClassId::Double);
const std::uint32_t kCell = std::uint32_t(ClassId::Cell);
const std::uint32_t kStruct = std::uint32_t(ClassId::Struct);
const std::uint32_t kSparse = std::uint32_t(ClassId::Sparse);
// "double" padded with zeros to 8 bytes, the name that follows a sparse header whose name length
// is 6.
const std::vector<unsigned char> kSparseName = {'d', 'o', 'u', 'b', 'l', 'e', 0, 0};

struct MalformedCase {
  const char *what;
  std::vector<unsigned char> bytes;
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

// Each case must be refused as Malformed with a message, allocating at most 16 bytes per frame
// byte plus 4096, so a forged count cannot make the decoder reserve what it claims. The 32-byte
// "data length past the frame" frame may cost at most 4608 bytes.
TEST_P(Malformed, IsACleanErrorThatAllocatesNoMoreThanArrived) {
  const MalformedCase &c = GetParam();
  Value out;
  const DecodeResult result = decodeBytes(c.bytes, out);
  EXPECT_FALSE(result.ok) << c.what;
  EXPECT_EQ(result.status, wire::DecodeStatus::Malformed) << c.what;
  EXPECT_FALSE(result.error.empty()) << c.what;
  // Values, names and blocks together stay within a small multiple of what arrived.
  EXPECT_LE(result.allocated, 16 * c.bytes.size() + 4096) << c.what;
}

// Struct frames follow the header with a 64-bit field count and then each name as a text. Sparse
// frames follow the name with the nonzero count, the column starts, the row indices and then the
// values. {2, 0, 2, 1, 1} reads as two nonzeros, starts 0 and 2, and row 1 twice.
INSTANTIATE_TEST_SUITE_P(
    Frames, Malformed,
    ::testing::Values(
        MalformedCase{"empty frame", {}},
        MalformedCase{"half a header", {6, 0, 0, 0, 0, 0}},
        MalformedCase{"unknown class tag", header(99, 0, {1, 1})},
        MalformedCase{"class tag past the table", header(0xffffffff, 0, {1, 1})},
        MalformedCase{"unknown flags", header(kDouble, 6, {1, 1}) + doubles({1})},
        MalformedCase{"complex cell", header(kCell, 1, {0, 0})},
        MalformedCase{"one dimension", header(kDouble, 0, {1}) + doubles({1})},
        MalformedCase{"a thousand dimensions", header(kDouble, 0, std::vector<std::uint64_t>(1000, 1))},
        MalformedCase{"dimension count claims more than sent", header(kDouble, 0, {1, 1}).size() ? [] {
          auto bytes = header(kDouble, 0, {1, 1});
          bytes[8] = 40;  // ndims 40, two sent
          return bytes;
        }() : std::vector<unsigned char>{}},
        MalformedCase{"data cut short", header(kDouble, 0, {2, 2}) + doubles({1, 2})},
        MalformedCase{"data length past the frame", header(kDouble, 0, {kHuge, 1})},
        MalformedCase{"element count overflows", header(kDouble, 0, {kHuge, 8, 8})},
        MalformedCase{"byte count overflows", header(kDouble, 0, {UINT64_MAX / 4, 1})},
        MalformedCase{"complex data past the frame", header(kDouble, 1, {1, 1}) + doubles({1})},
        MalformedCase{"cell count past the frame", header(kCell, 0, {kHuge, 1})},
        MalformedCase{"cell elements cut short", header(kCell, 0, {1, 3}) + header(kDouble, 0, {0, 0})},
        MalformedCase{"cell count overflows", header(kCell, 0, {kHuge, kHuge})},
        MalformedCase{"nesting 10,000 deep", nestedCells(10000)},
        MalformedCase{"struct field count past the frame", header(kStruct, 0, {1, 1}) + u64s({kHuge})},
        MalformedCase{"field name too long", header(kStruct, 0, {1, 1}) + u64s({1}) + text(std::string(64, 'f'))},
        MalformedCase{"field name length past the frame", header(kStruct, 0, {1, 1}) + u64s({1, kHuge})},
        MalformedCase{"field name not a name", header(kStruct, 0, {1, 1}) + u64s({1}) + text("a b")},
        MalformedCase{"duplicate field", header(kStruct, 0, {0, 0}) + u64s({2}) + text("a") + text("a")},
        MalformedCase{"struct slots overflow", header(kStruct, 0, {kHuge, 1}) + u64s({4}) + text("a") + text("b") + text("c") + text("d")},
        MalformedCase{"class name past the frame", header(kSparse, 0, {1, 1}, 100000)},
        MalformedCase{"class name missing", header(kSparse, 0, {1, 1}, 0)},
        MalformedCase{"sparse of another class", header(kSparse, 0, {1, 1}, 4) + std::vector<unsigned char>{'c', 'h', 'a', 'r', 0, 0, 0, 0} + u64s({0, 0, 0})},
        MalformedCase{"sparse column count past the frame", header(kSparse, 0, {1, kHuge}, 6) + kSparseName + u64s({0})},
        MalformedCase{"sparse nnz past the frame", header(kSparse, 0, {1, 1}, 6) + kSparseName + u64s({kHuge, 0, 1})},
        MalformedCase{"sparse columns out of order", header(kSparse, 0, {2, 2}, 6) + kSparseName + u64s({1, 0, 1, 0, 0}) + doubles({1})},
        MalformedCase{"sparse row past the matrix", header(kSparse, 0, {2, 1}, 6) + kSparseName + u64s({1, 0, 1, 5}) + doubles({1})},
        MalformedCase{"sparse rows repeated", header(kSparse, 0, {2, 1}, 6) + kSparseName + u64s({2, 0, 2, 1, 1}) + doubles({1, 2})}));

// Every prefix of a valid value is a frame that ends too soon.
TEST(WireCodec, EveryTruncationIsAnError) {
  // Every prefix shorter than the whole nested frame, the empty one included, must be refused as
  // Malformed within the same bound.
  const std::vector<unsigned char> whole = encoded(nested());
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    Value out;
    const DecodeResult result = decodeBytes(cut, out);
    ASSERT_FALSE(result.ok) << size;
    ASSERT_EQ(result.status, wire::DecodeStatus::Malformed) << size;
    ASSERT_LE(result.allocated, 16 * whole.size() + 4096) << size;
  }
}

// A receiver with no memory for a well-formed value learns so from the status, whatever the
// message says, and can skip the rest of the frame.
TEST(WireCodec, RunningOutOfMemoryIsAStatusOfItsOwn) {
  // Refuses every request, so even a well-formed frame cannot be built into a value.
  class NoMemory : public wire::Allocator {
  public:
    void *allocate(std::size_t) override { return nullptr; }
    void release(void *, std::size_t) override {}
  } noMemory;
  const Value values[] = {plain(ClassId::Double, {2, 1}, doubles({1, 2})), nested()};
  for (const Value &value : values) {
    Value out;
    // The status must be OutOfMemory, not Malformed, so the receiver can tell the two apart
    // without reading the message.
    const DecodeResult result = decodeBytes(encoded(value), out, noMemory);
    EXPECT_EQ(result.status, wire::DecodeStatus::OutOfMemory) << result.error;
    EXPECT_FALSE(result.error.empty());
  }
}

// decodeText alone must fail for a text over its limit or one whose length runs past the remaining
// frame. Even a 2^62 length may allocate at most 1 MiB plus 4096 bytes.
TEST(WireCodec, TextsAreBoundedByTheirLimitAndTheFrame) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::size_t limit;
    bool ok;
  };
  // The last row claims 100 characters, but only the 16 bytes of text("short") follow (8 for the
  // length, 5 characters, 3 of padding).
  const Case cases[] = {{text("abc"), 63, true},
                        {text(std::string(64, 'x')), 63, false},
                        {u64s({kHuge}), SIZE_MAX, false},
                        {u64s({100}) + text("short"), SIZE_MAX, false}};
  for (const Case &c : cases) {
    wire::MemorySource source(c.bytes.data(), c.bytes.size());
    std::uint64_t left = c.bytes.size();
    std::string got, error;
    const std::size_t before = allocatedBytes;
    EXPECT_EQ(wire::decodeText(source, left, c.limit, got, error) == wire::DecodeStatus::Ok, c.ok)
        << error;
    EXPECT_LE(allocatedBytes - before, (std::size_t(1) << 20) + 4096);
  }
}

// Plain names start with a letter or underscore and allow at most 63 characters: the 60 + 3 name
// passes and the 60 + 4 one fails. Function names also allow dots between nonempty parts.
TEST(WireNames, FollowOctaveIdentifiers) {
  for (const char *name : {"x", "_a", "A1_b2", "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc"})
    EXPECT_TRUE(wire::isValidName(name)) << name;
  for (const char *name : {"", "1a", "a b", "a.b", "caf\xc3\xa9",
                           "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd"})
    EXPECT_FALSE(wire::isValidName(name)) << name;
  for (const char *name : {"svd", "containers.Map", "pkg.sub.fn"})
    EXPECT_TRUE(wire::isValidFunctionName(name)) << name;
  for (const char *name : {"", "a..b", ".a", "a.", "f(1)", "disp 1"})
    EXPECT_FALSE(wire::isValidFunctionName(name)) << name;
}

} // namespace
