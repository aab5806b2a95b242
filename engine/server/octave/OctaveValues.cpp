// Octave values to and from wire values. Real data is shared both ways (borrowed when
// sent, adopted when received); complex data is split into real and imaginary blocks on
// the wire and interleaved in Octave, so it is copied once each way.
#include "OctaveValues.h"

#include <complex>
#include <cstring>
#include <memory>
#include <new>

#include <octave/Cell.h>
#include <octave/oct-map.h>
#include <octave/ov-cx-mat.h>
#include <octave/ov-cx-sparse.h>
#include <octave/ov-flt-cx-mat.h>

namespace tellurix {
namespace {

using wire::ClassId;

// Column starts and row indices are sent straight from Octave's own index arrays as 64-bit blocks,
// so this only builds where octave_idx_type is 64 bits.
static_assert(sizeof(octave_idx_type) == sizeof(std::uint64_t),
              "sparse indices travel as Octave stores them");

// Sets the message and returns false, so callers can write return fail(...).
bool fail(std::string &error, const std::string &message) {
  error = message;
  return false;
}

// ---- Octave to wire ----------------------------------------------------------------------

void setShape(wire::Value &out, ClassId id, const dim_vector &dims) {
  out.classId = id;
  out.dims.resize(static_cast<std::size_t>(dims.ndims()));
  // For example, a 2x3x4 array gives dims {2, 3, 4}.
  for (int i = 0; i < dims.ndims(); ++i) out.dims[i] = static_cast<std::uint64_t>(dims(i));
}

// A real array: its data is sent where it lies.
// Holds a copy of the array object, which shares (and so keeps alive) its data.
template <typename ArrayT> const ArrayT &kept(const ArrayT &array, KeptData &keep) {
  // Octave arrays share their data by reference count. The shared copy held in keep therefore
  // keeps the data alive after the caller's array, often a temporary, is gone. Pointers must be
  // taken from the returned copy.
  auto copy = std::make_shared<ArrayT>(array);
  keep.push_back(copy);
  return *copy;
}

template <typename ArrayT>
void borrowReal(const ArrayT &source, ClassId id, wire::Value &out, KeptData &keep) {
  // source is often a local such as the NDArray made in toWire, so the block must point into the
  // kept copy.
  const ArrayT &array = kept(source, keep);
  setShape(out, id, array.dims());
  // The byte count is numel times the element size. For example, a 2x3 int16 array is 12 bytes.
  out.real = wire::Block::borrowed(array.data(), static_cast<std::size_t>(array.numel()) *
                                                     sizeof(*array.data()));
}

// Interleaved complex elements split into two blocks: side by side in the room given, or
// owned ones.
template <typename Part>
bool splitComplex(const std::complex<Part> *data, std::size_t count, wire::Value &out,
                  const SplitRoom *room = nullptr) {
  out.isComplex = true;
  const std::size_t bytes = count * sizeof(Part);
  // A null room, or a room that returns null, falls back to two heap blocks. Those are checked
  // below, and a failed allocation becomes "out of memory".
  if (char *given = room ? static_cast<char *>((*room)(bytes)) : nullptr) {
    out.real = wire::Block::borrowed(given, bytes);
    out.imag = wire::Block::borrowed(given + bytes, bytes);
  } else {
    out.real = wire::Block::allocated(wire::heapAllocator(), bytes);
    out.imag = wire::Block::allocated(wire::heapAllocator(), bytes);
  }
  if (!out.real.data() || !out.imag.data()) return false;
  Part *re = static_cast<Part *>(out.real.data());
  Part *im = static_cast<Part *>(out.imag.data());
  // For example, {1+2i, 3-4i} gives the real block {1, 3} and the imaginary block {2, -4}.
  for (std::size_t i = 0; i < count; ++i) {
    re[i] = data[i].real();
    im[i] = data[i].imag();
  }
  return true;
}

// Nothing goes into keep here, because the data is copied into the two blocks.
template <typename ComplexArrayT>
bool splitComplexArray(const ComplexArrayT &array, ClassId id, wire::Value &out,
                       std::string &error, const SplitRoom *room) {
  setShape(out, id, array.dims());
  if (!splitComplex(array.data(), static_cast<std::size_t>(array.numel()), out, room))
    return fail(error, "out of memory");
  return true;
}

template <typename SparseT>
bool sparseToWire(const SparseT &source, const char *className, wire::Value &out,
                  KeptData &keep, std::string &error) {
  // The kept copy keeps cidx, ridx and data valid while their blocks are sent.
  const SparseT &sparse = kept(source, keep);
  setShape(out, ClassId::Sparse, sparse.dims());
  // The class id is Sparse for all of them, so className tells logical from double elements.
  out.className = className;
  const std::size_t nnz = static_cast<std::size_t>(sparse.nnz());
  const std::size_t columns = static_cast<std::size_t>(sparse.cols());
  // Compressed columns need cols + 1 starts. For example, a 3x2 matrix with one nonzero per column
  // has starts {0, 1, 2} (24 bytes) and two row indices (16 bytes).
  out.columnStart = wire::Block::borrowed(sparse.cidx(), (columns + 1) * sizeof(std::uint64_t));
  out.rowIndex = wire::Block::borrowed(sparse.ridx(), nnz * sizeof(std::uint64_t));
  using Element = typename std::remove_cv<typename std::remove_pointer<decltype(sparse.data())>::type>::type;
  // Complex sparse data is split into owned blocks, with no room given. Real and logical data is
  // borrowed.
  if constexpr (std::is_same<Element, Complex>::value) {
    if (!splitComplex(sparse.data(), nnz, out)) return fail(error, "out of memory");
  } else {
    out.real = wire::Block::borrowed(sparse.data(), nnz * sizeof(Element));
  }
  return true;
}

bool integerToWire(const octave_value &value, wire::Value &out, KeptData &keep) {
#define TELLURIX_INTEGER(test, getter, id)                                \
  if (value.test()) {                                                     \
    const auto array = value.getter();                                    \
    borrowReal(array, ClassId::id, out, keep);                            \
    return true;                                                          \
  }
  // Each line tests one of the eight integer types and returns on the first match, borrowing the
  // data. If none matches, the function returns false.
  TELLURIX_INTEGER(is_int8_type, int8_array_value, Int8)
  TELLURIX_INTEGER(is_uint8_type, uint8_array_value, Uint8)
  TELLURIX_INTEGER(is_int16_type, int16_array_value, Int16)
  TELLURIX_INTEGER(is_uint16_type, uint16_array_value, Uint16)
  TELLURIX_INTEGER(is_int32_type, int32_array_value, Int32)
  TELLURIX_INTEGER(is_uint32_type, uint32_array_value, Uint32)
  TELLURIX_INTEGER(is_int64_type, int64_array_value, Int64)
  TELLURIX_INTEGER(is_uint64_type, uint64_array_value, Uint64)
#undef TELLURIX_INTEGER
  return false;
}

// Declared ahead because cellToWire and structToWire call back into it.
bool toWire(const octave_value &value, wire::Value &out, KeptData &keep,
            std::uint32_t depth, std::string &error, const SplitRoom *room = nullptr);

bool cellToWire(const Cell &cell, wire::Value &out, KeptData &keep,
                std::uint32_t depth, std::string &error) {
  setShape(out, ClassId::Cell, cell.dims());
  out.elements.resize(static_cast<std::size_t>(cell.numel()));
  // Elements are converted in Octave's linear order, one level deeper, without a room. The first
  // failure stops the walk, with error set by the inner call.
  for (octave_idx_type i = 0; i < cell.numel(); ++i)
    if (!toWire(cell(i), out.elements[i], keep, depth + 1, error)) return false;
  return true;
}

bool structToWire(const octave_map &map, wire::Value &out, KeptData &keep,
                  std::uint32_t depth, std::string &error) {
  setShape(out, ClassId::Struct, map.dims());
  const string_vector names = map.fieldnames();
  const std::size_t fields = static_cast<std::size_t>(names.numel());
  const std::size_t count = static_cast<std::size_t>(map.numel());
  // Each field's Cell is fetched once, before the element loop.
  std::vector<Cell> contents;
  for (std::size_t f = 0; f < fields; ++f) {
    out.fieldNames.push_back(names(f));
    contents.push_back(map.contents(names(f)));
  }
  // The layout is element-major: element i's field f is at i * fields + f. For example, a 1x2
  // struct with fields a and b gives {s(1).a, s(1).b, s(2).a, s(2).b}.
  out.elements.resize(count * fields);
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t f = 0; f < fields; ++f)
      if (!toWire(contents[f](i), out.elements[i * fields + f], keep, depth + 1, error))
        return false;
  return true;
}

bool toWire(const octave_value &value, wire::Value &out, KeptData &keep,
            std::uint32_t depth, std::string &error, const SplitRoom *room) {
  // The top value is at depth 0, so a value one level deeper than kMaxDepth is refused.
  if (depth > wire::kMaxDepth)
    return fail(error, "values nested deeper than " + std::to_string(wire::kMaxDepth) +
                           " levels cannot be sent");
  // Sparse is tested first because sparse matrices also pass the double and logical tests below.
  if (value.issparse()) {
    if (value.islogical())
      return sparseToWire(value.sparse_bool_matrix_value(), "logical", out, keep, error);
    if (value.iscomplex())
      return sparseToWire(value.sparse_complex_matrix_value(), "double", out, keep, error);
    return sparseToWire(value.sparse_matrix_value(), "double", out, keep, error);
  }
  // Objects are not sent as their numeric data; they fall through toward the reported-only case.
  if (value.is_double_type() && !value.isobject()) {
    if (value.iscomplex())
      return splitComplexArray(value.complex_array_value(), ClassId::Double, out, error, room);
    // Real data is borrowed. The complex case above copies it into split blocks, using the room
    // when one is given.
    const NDArray array = value.array_value();
    borrowReal(array, ClassId::Double, out, keep);
    return true;
  }
  if (value.is_single_type() && !value.isobject()) {
    if (value.iscomplex())
      return splitComplexArray(value.float_complex_array_value(), ClassId::Single, out, error,
                               room);
    const FloatNDArray array = value.float_array_value();
    borrowReal(array, ClassId::Single, out, keep);
    return true;
  }
  if (value.islogical() && !value.isobject()) {
    const boolNDArray array = value.bool_array_value();
    borrowReal(array, ClassId::Logical, out, keep);
    return true;
  }
  if (value.is_string() || value.is_char_matrix()) {
    const charNDArray array = value.char_array_value();
    borrowReal(array, ClassId::Char, out, keep);
    return true;
  }
  // Integer types are only reached after every double, single, logical and char test has failed.
  if (!value.isobject() && integerToWire(value, out, keep)) return true;
  if (value.iscell()) return cellToWire(value.cell_value(), out, keep, depth, error);
  if (value.isstruct() && !value.isobject()) return structToWire(value.map_value(), out, keep, depth, error);
  // Reported only: the class and the shape.
  setShape(out, value.is_function_handle() ? ClassId::Function : ClassId::Unknown, value.dims());
  out.className = value.class_name();
  return true;
}

// ---- wire to Octave ----------------------------------------------------------------------

bool dimsOf(const wire::Value &value, dim_vector &dims, std::string &error) {
  // Each dimension and the running product must stay within dim_max. Dividing the limit instead of
  // multiplying avoids overflow. For example, with dims {dim_max, 2}, the second test sees count >
  // dim_max / 2 and fails. A zero dimension makes count 0, so later dimensions cannot overflow it.
  const std::uint64_t limit = static_cast<std::uint64_t>(dim_vector::dim_max());
  std::uint64_t count = 1;
  dims.resize(static_cast<int>(value.dims.size()));
  for (std::size_t i = 0; i < value.dims.size(); ++i) {
    const std::uint64_t d = value.dims[i];
    if (d > limit || (d != 0 && count > limit / d))
      return fail(error, "out of memory or dimension too large for Octave's index type");
    count *= d;
    dims(static_cast<int>(i)) = static_cast<octave_idx_type>(d);
  }
  dims.chop_trailing_singletons();
  return true;
}

// An Octave array that takes the block over (it was allocated with operator new, as the
// array's std::allocator frees it), or a copy of a block lent by the shared region.
template <typename T> Array<T> adoptReal(wire::Block &block, const dim_vector &dims) {
  // An empty array needs no block at all.
  if (dims.numel() == 0) return Array<T>(dims);
  // An owned block is taken over, with no copy.
  if (block.isOwned()) return Array<T>(static_cast<T *>(block.take()), dims);
  T *data = std::allocator<T>().allocate(static_cast<std::size_t>(dims.numel()));
  std::memcpy(static_cast<void *>(data), block.data(), block.bytes());
  return Array<T>(data, dims);
}

// Both blocks are only read, not taken, so their owners still free them.
template <typename Part>
Array<std::complex<Part>> interleave(const wire::Value &value, const dim_vector &dims) {
  const std::size_t count = static_cast<std::size_t>(dims.numel());
  if (count == 0) return Array<std::complex<Part>>(dims);
  std::complex<Part> *data = std::allocator<std::complex<Part>>().allocate(count);
  const Part *re = static_cast<const Part *>(value.real.data());
  const Part *im = static_cast<const Part *>(value.imag.data());
  for (std::size_t i = 0; i < count; ++i) data[i] = std::complex<Part>(re[i], im[i]);
  return Array<std::complex<Part>>(data, dims);
}

// Complex values are made from their representation directly: octave_value's constructors
// narrow a complex array whose imaginary parts are all zero (or that is empty) to real, and
// Octave itself keeps such a value complex (complex() makes them).
template <typename Representation, typename ArrayT> octave_value keptComplex(ArrayT &&array) {
  // octave_value takes ownership of the new representation.
  return octave_value(new Representation(std::forward<ArrayT>(array)));
}

octave_value plainFromWire(wire::Value &value, const dim_vector &dims) {
  switch (value.classId) {
  case ClassId::Double:
    // Complex arrays are copied once into interleaved form. Every real class adopts or copies its
    // single block.
    if (value.isComplex)
      return keptComplex<octave_complex_matrix>(ComplexNDArray(interleave<double>(value, dims)));
    return NDArray(adoptReal<double>(value.real, dims));
  case ClassId::Single:
    if (value.isComplex)
      return keptComplex<octave_float_complex_matrix>(
          FloatComplexNDArray(interleave<float>(value, dims)));
    return FloatNDArray(adoptReal<float>(value.real, dims));
  case ClassId::Logical: return boolNDArray(adoptReal<bool>(value.real, dims));
  // Char arrays come back single-quoted, as receiveChars makes them.
  case ClassId::Char: return octave_value(charNDArray(adoptReal<char>(value.real, dims)), '\'');
  case ClassId::Int8: return int8NDArray(adoptReal<octave_int8>(value.real, dims));
  case ClassId::Uint8: return uint8NDArray(adoptReal<octave_uint8>(value.real, dims));
  case ClassId::Int16: return int16NDArray(adoptReal<octave_int16>(value.real, dims));
  case ClassId::Uint16: return uint16NDArray(adoptReal<octave_uint16>(value.real, dims));
  case ClassId::Int32: return int32NDArray(adoptReal<octave_int32>(value.real, dims));
  case ClassId::Uint32: return uint32NDArray(adoptReal<octave_uint32>(value.real, dims));
  case ClassId::Int64: return int64NDArray(adoptReal<octave_int64>(value.real, dims));
  case ClassId::Uint64: return uint64NDArray(adoptReal<octave_uint64>(value.real, dims));
  // Only plain array class ids reach this switch, through fromWire's isPlainArray test. The
  // default returns an undefined value.
  default: return octave_value();
  }
}

template <typename T>
Sparse<T> adoptSparse(wire::Value &value, const dim_vector &dims, T *data) {
  // The column-start and row-index blocks are taken and adopted by the Sparse object along with
  // data.
  const auto nnz = static_cast<octave_idx_type>(value.nonZeros());
  auto *cidx = static_cast<octave_idx_type *>(value.columnStart.take());
  auto *ridx = static_cast<octave_idx_type *>(value.rowIndex.take());
  return Sparse<T>(dims, nnz, data, ridx, cidx);
}

octave_value sparseFromWire(wire::Value &value, const dim_vector &dims) {
  // Nothing stored: Octave's own empty matrix, which keeps room for one element.
  if (value.nonZeros() == 0) {
    // Only the first two dimensions are used, since Octave's sparse matrices are two-dimensional.
    if (value.className == "logical") return SparseBoolMatrix(dims(0), dims(1));
    if (value.isComplex)
      return keptComplex<octave_sparse_complex_matrix>(SparseComplexMatrix(dims(0), dims(1)));
    return SparseMatrix(dims(0), dims(1));
  }
  if (value.className == "logical")
    return SparseBoolMatrix(adoptSparse<bool>(value, dims, static_cast<bool *>(value.real.take())));
  if (!value.isComplex)
    return SparseMatrix(adoptSparse<double>(value, dims, static_cast<double *>(value.real.take())));
  const std::size_t nnz = static_cast<std::size_t>(value.nonZeros());
  Complex *data = std::allocator<Complex>().allocate(nnz == 0 ? 1 : nnz);
  // Complex nonzeros are interleaved into a new buffer. The index blocks are still adopted.
  const double *re = static_cast<const double *>(value.real.data());
  const double *im = static_cast<const double *>(value.imag.data());
  for (std::size_t i = 0; i < nnz; ++i) data[i] = Complex(re[i], im[i]);
  return keptComplex<octave_sparse_complex_matrix>(
      SparseComplexMatrix(adoptSparse<Complex>(value, dims, data)));
}

bool fromWire(wire::Value &value, octave_value &out, std::string &error) {
  dim_vector dims;
  // Dimensions are validated first, before any array is built from them.
  if (!dimsOf(value, dims, error)) return false;
  if (wire::isPlainArray(value.classId)) {
    out = plainFromWire(value, dims);
    return true;
  }
  switch (value.classId) {
  case ClassId::Sparse:
    out = sparseFromWire(value, dims);
    return true;
  case ClassId::Cell: {
    // Elements are read in linear order, matching cellToWire. The first failing element stops the
    // whole value.
    Cell cell(dims);
    for (octave_idx_type i = 0; i < cell.numel(); ++i)
      if (!fromWire(value.elements[static_cast<std::size_t>(i)], cell(i), error)) return false;
    out = cell;
    return true;
  }
  case ClassId::Struct: {
    octave_map map(dims);
    const std::size_t fields = value.fieldNames.size();
    const std::size_t count = static_cast<std::size_t>(dims.numel());
    // Each field's values are gathered into a Cell of the struct's shape from index i * fields +
    // f, the layout structToWire writes, and then assigned as one field.
    for (std::size_t f = 0; f < fields; ++f) {
      Cell contents(dims);
      for (std::size_t i = 0; i < count; ++i)
        if (!fromWire(value.elements[i * fields + f], contents(static_cast<octave_idx_type>(i)), error))
          return false;
      map.assign(value.fieldNames[f], contents);
    }
    out = map;
    return true;
  }
  default:
    // Function, Unknown and any other non-plain class id are refused, with the class name in the
    // message.
    return fail(error, std::string("values of class ") + value.octaveClassName() +
                           " cannot be put");
  }
}

} // namespace

// The public entry point starts at depth 0. An empty SplitRoom is passed as null, so complex data
// then goes into heap blocks. Allocation and Octave errors become the returned message.
bool toWireValue(const octave_value &value, wire::Value &out, KeptData &keep,
                 std::string &error, const SplitRoom &splitRoom) {
  try {
    return toWire(value, out, keep, 0, error, splitRoom ? &splitRoom : nullptr);
  } catch (const std::bad_alloc &) {
    return fail(error, "out of memory");
  } catch (const octave::execution_exception &failure) {
    return fail(error, failure.message());
  }
}

// Dimensions can pass dimsOf and still be too large to allocate, which is why the bad_alloc
// message names both causes.
bool fromWireValue(wire::Value &value, octave_value &out, std::string &error) {
  try {
    return fromWire(value, out, error);
  } catch (const std::bad_alloc &) {
    return fail(error, "out of memory or dimension too large for Octave's index type");
  } catch (const octave::execution_exception &failure) {
    return fail(error, failure.message());
  }
}

} // namespace tellurix
