// MX array API: matrices, cells, structs and sparse matrices as the engine hands them over.
#include "MxArray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

namespace tellurix {
namespace {

// Bytes for count elements of size unit, false on overflow. Zero elements still get one byte
// so an empty array has non-NULL data pointers like any other.
bool blockBytes(mwSize count, std::size_t unit, std::size_t &bytes) {
  // Overflow is checked before multiplying, so count × unit can never wrap. For example, a count
  // of 0 with an 8-byte unit gives 1 byte, and 3 elements give 24 bytes.
  if (count != 0 && count > SIZE_MAX / unit) return false;
  bytes = count == 0 ? 1 : count * unit;
  return true;
}

// Blocks this large get their own mapping of transparent huge pages: first touching fresh
// memory in 4 KiB pages costs more than copying the data (on this project's VMs by far).
// (glibc's malloc maps a block of the size just freed afresh each time, so a loop of gets
// would fault every page in again.) Smaller ones come from malloc.
constexpr std::size_t kLargeBlock = std::size_t(4) << 20;
// This is the alignment a large block's start is rounded up to.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// The page size is read once, on the first call, and kept in a function-local static for all later
// calls.
std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// A large block's mapping: its size rounded up to whole pages, as munmap needs it.
std::size_t mappedBytes(std::size_t bytes) { return (bytes + pageSize() - 1) & ~(pageSize() - 1); }

// The size alone picks the path: below 4 MiB it is calloc or malloc, otherwise mmap. Flag `zeroed`
// matters only on the malloc path. freeBlock makes the same choice from the size it is given, so a
// block must be freed with the exact byte count it was allocated with.
void *allocateBlock(std::size_t bytes, bool zeroed) {
  if (bytes < kLargeBlock) return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  // Map a huge page more than needed and keep an aligned stretch, so every page is huge.
  const std::size_t kept = mappedBytes(bytes);
  // Worked example with 4 KiB pages: a 5 MiB block maps 7 MiB. If the mapping starts 1 MiB past a
  // 2 MiB boundary, head is 1 MiB, the kept stretch is 5 MiB, and tail is 7 − 1 − 5 = 1 MiB.
  const std::size_t mapped = kept + kHugePage;
  void *region = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(region);
  // Rounds the start up to the next 2 MiB boundary; a start already on a boundary stays put and
  // gives head 0.
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::size_t head = aligned - start;
  const std::size_t tail = mapped - head - kept;
  // Both cuts fall on page boundaries; should one still fail, give the whole region back.
  if ((head > 0 && ::munmap(region, head) != 0) ||
      (tail > 0 && ::munmap(reinterpret_cast<void *>(aligned + kept), tail) != 0)) {
    ::munmap(region, mapped);
    return nullptr;
  }
  void *block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(block, kept, MADV_HUGEPAGE);
#endif
  return block;  // fresh anonymous memory reads as zero
}

// Null is ignored. Below the large-block threshold the block came from malloc or calloc; above it,
// from the mmap path in allocateBlock.
void freeBlock(void *block, std::size_t bytes) {
  if (!block) return;
  if (bytes < kLargeBlock) {
    std::free(block);
    return;
  }
  // The same page-rounded length as mapped, so nothing of the block stays behind.
  ::munmap(block, mappedBytes(bytes));
}

// Plugs allocateBlock and freeBlock into the wire layer. Blocks it hands out follow the same size
// rule as this file's own blocks, so mxDestroyArray can release them through freeBlock. Its blocks
// are not zeroed.
class MxBlockAllocator : public wire::Allocator {
public:
  void *allocate(std::size_t bytes) override { return allocateBlock(bytes, false); }
  void release(void *block, std::size_t bytes) override { freeBlock(block, bytes); }
};

// The wire's checked product, narrowed to this process's sizes.
bool multiplyInto(std::size_t a, std::size_t b, std::size_t &product) {
  // The product is computed in 64 bits first, then rejected if it does not fit in size_t.
  std::uint64_t wide;
  if (!wire::multiplied(a, b, wide) || wide > SIZE_MAX) return false;
  product = static_cast<std::size_t>(wide);
  return true;
}

// A new array with class and shape set and no data; NULL when memory runs out.
mxArray *newArray(mxClassID classId, const char *className, mwSize ndim, const mwSize *dims) {
  // Shapes are padded to at least two dimensions. With ndim 0 the shape becomes 0×0; a single
  // dimension {5} becomes 5×1. The nothrow new plus the bad_alloc catch keep allocation failure as
  // a NULL return.
  mxArray *array = new (std::nothrow) mxArray;
  if (!array) return nullptr;
  try {
    array->classId = classId;
    array->className = className;
    array->dims.assign(dims, dims + ndim);
    while (array->dims.size() < 2) array->dims.push_back(ndim == 0 ? 0 : 1);
  } catch (const std::bad_alloc &) {
    delete array;
    return nullptr;
  }
  return array;
}

// Elements of dims, false on overflow.
bool countOf(const std::vector<mwSize> &dims, std::size_t &count) {
  // Fails when the product of dims overflows 64 bits or size_t.
  std::uint64_t wide;
  if (!wire::elementCount(dims, wide) || wide > SIZE_MAX) return false;
  count = static_cast<std::size_t>(wide);
  return true;
}

// Gives array its data blocks of count elements of unit bytes (zeroed or not).
bool allocateData(mxArray *array, std::size_t count, std::size_t unit, bool isComplex,
                  bool zeroed) {
  // dataBytes is recorded before anything is allocated. So if the imaginary block fails,
  // mxDestroyArray on the half-built array still frees the real block with the right size.
  std::size_t bytes = 0;
  if (!blockBytes(count, unit, bytes)) return false;
  array->dataBytes = bytes;
  array->real = allocateBlock(bytes, zeroed);
  if (!array->real) return false;
  if (isComplex) {
    array->imag = allocateBlock(bytes, zeroed);
    if (!array->imag) return false;
  }
  return true;
}

// A plain array (numeric, logical or char), all zero.
mxArray *createPlain(wire::ClassId wireClass, mwSize ndim, const mwSize *dims, bool isComplex) {
  // A NULL from newArray skips the rest and is returned as is. Data is zeroed, so every new
  // numeric, logical or char array starts all zero.
  mxArray *array = newArray(static_cast<mxClassID>(wireClass), wire::className(wireClass), ndim, dims);
  std::size_t count = 0;
  if (array && (!countOf(array->dims, count) ||
                !allocateData(array, count, wire::elementBytes(wireClass), isComplex, true))) {
    mxDestroyArray(array);
    return nullptr;
  }
  return array;
}

// The array has three zeroed blocks: values and ir hold nzmax entries, and jc holds n + 1 column
// starts. An all-zero jc means no stored elements. The check n < SIZE_MAX keeps n + 1 from
// wrapping to 0.
mxArray *createSparse(const char *className, mwSize m, mwSize n, mwSize nzmax, bool isComplex,
                      std::size_t unit) {
  const mwSize dims[2] = {m, n};
  mxArray *array = newArray(mxSPARSE_CLASS, className, 2, dims);
  if (!array) return nullptr;
  // A zero capacity becomes 1. For example, mxCreateSparse(3, 4, 0, mxREAL) gets one value slot
  // and one row index, and mxGetNzmax reports 1.
  if (nzmax == 0) nzmax = 1;
  bool ok = allocateData(array, nzmax, unit, isComplex, true) &&
            blockBytes(nzmax, sizeof(mwIndex), array->irBytes) && n < SIZE_MAX &&
            blockBytes(n + 1, sizeof(mwIndex), array->jcBytes);
  // If ir succeeds but jc fails, both byte counts are already set. mxDestroyArray then frees
  // whichever blocks exist.
  if (ok) {
    array->ir = static_cast<mwIndex *>(allocateBlock(array->irBytes, true));
    array->jc = static_cast<mwIndex *>(allocateBlock(array->jcBytes, true));
    ok = array->ir && array->jc;
  }
  if (!ok) {
    mxDestroyArray(array);
    return nullptr;
  }
  return array;
}

// Takes an owned block out of a value, recording its size; NULL for a missing block.
template <typename T> T *adopt(wire::Block &block, std::size_t &bytes) {
  // When the block has no data, bytes is left untouched. A zero-length block is recorded as 1
  // byte, matching the rule in blockBytes. After take the value no longer owns the memory.
  if (!block.data()) return nullptr;
  bytes = block.bytes() == 0 ? 1 : block.bytes();
  return static_cast<T *>(block.take());
}

} // namespace

// Returns SIZE_MAX instead of failing. Callers therefore rely on an array's dims having been
// checked when it was made.
mwSize elementCount(const mxArray &array) {
  std::size_t count;
  return countOf(array.dims, count) ? count : SIZE_MAX;  // a made array's count never overflows
}

// A single function-local instance serves every caller and lives until the program exits.
wire::Allocator &blockAllocator() {
  static MxBlockAllocator allocator;
  return allocator;
}

// The value is consumed: its blocks and field names are moved into the new array, and its elements
// are converted recursively, depth first. On any failure the whole partial array is destroyed.
// Elements not yet converted are still NULL, which mxDestroyArray skips.
mxArray *arrayFromValue(wire::Value &value) {
  const auto wireClass = value.classId;
  std::vector<mwSize> dims(value.dims.begin(), value.dims.end());
  mxArray *array = newArray(static_cast<mxClassID>(wireClass), value.octaveClassName(),
                            dims.size(), dims.data());
  if (!array) return nullptr;
  // Data lent by the shared region stays there; both blocks of a complex value have the
  // same size and the same owner.
  array->lentData = value.real.data() && !value.real.isOwned();
  array->real = adopt<void>(value.real, array->dataBytes);
  array->imag = adopt<void>(value.imag, array->dataBytes);
  array->ir = adopt<mwIndex>(value.rowIndex, array->irBytes);
  array->jc = adopt<mwIndex>(value.columnStart, array->jcBytes);
  try {
    array->fieldNames = std::move(value.fieldNames);
    array->elements.assign(value.elements.size(), nullptr);
  } catch (const std::bad_alloc &) {
    mxDestroyArray(array);
    return nullptr;
  }
  for (std::size_t i = 0; i < value.elements.size(); ++i) {
    array->elements[i] = arrayFromValue(value.elements[i]);
    if (!array->elements[i]) {
      mxDestroyArray(array);
      return nullptr;
    }
  }
  return array;
}

// The array only points at real and imag; lentData keeps mxDestroyArray from freeing them. For
// example, 3 rows and 4 columns record 96 data bytes. The caller must check rows × cols × 8 for
// overflow first, as engMatrixInSharedMemory does.
mxArray *matrixOver(void *real, void *imag, std::size_t rows, std::size_t cols) {
  const mwSize dims[2] = {rows, cols};
  mxArray *array = newArray(mxDOUBLE_CLASS, "double", 2, dims);
  if (!array) return nullptr;
  array->real = real;
  array->imag = imag;
  array->dataBytes = rows * cols * sizeof(double);
  array->lentData = true;
  return array;
}

// Nothing is copied: every block of value borrows the array's memory. The array must therefore
// stay alive and unchanged while value is in use. Cell and struct elements are converted
// recursively, and the first failure stops the walk with error set.
bool valueOfArray(const mxArray &array, wire::Value &value, std::string &error) {
  value.classId = static_cast<wire::ClassId>(array.classId);
  value.isComplex = array.imag != nullptr;
  value.dims.assign(array.dims.begin(), array.dims.end());
  value.className = array.classId == mxSPARSE_CLASS ? array.className : std::string();
  const std::size_t count = elementCount(array);
  if (wire::isPlainArray(value.classId)) {
    // This relies on the array's dims not overflowing; elementCount would return SIZE_MAX if they
    // did.
    const std::size_t bytes = count * wire::elementBytes(value.classId);
    value.real = wire::Block::borrowed(array.real, bytes);
    if (array.imag) value.imag = wire::Block::borrowed(array.imag, bytes);
    return true;
  }
  if (array.classId == mxSPARSE_CLASS) {
    // A sparse array always has exactly two dims, so dims[1] is the column count. jc[columns] is
    // the number of stored elements.
    const std::size_t columns = array.dims[1];
    const std::size_t nnz = array.jc[columns];
    const std::size_t unit = value.sparseValueBytes();
    // Worked example: with 4 columns and jc[4] = 6, doubles need 48 value bytes and 6 row indices.
    // These must fit within dataBytes and irBytes, or nothing is sent.
    if (nnz * unit > array.dataBytes || nnz * sizeof(mwIndex) > array.irBytes) {
      error = "sparse matrix stores more elements than it has room for";
      return false;
    }
    value.columnStart = wire::Block::borrowed(array.jc, (columns + 1) * sizeof(mwIndex));
    value.rowIndex = wire::Block::borrowed(array.ir, nnz * sizeof(mwIndex));
    value.real = wire::Block::borrowed(array.real, nnz * unit);
    if (array.imag) value.imag = wire::Block::borrowed(array.imag, nnz * unit);
    return true;
  }
  // Classes that are not plain, sparse, cell or struct are rejected here by name.
  if (array.classId != mxCELL_CLASS && array.classId != mxSTRUCT_CLASS) {
    error = std::string("values of class ") + array.className + " cannot be put";
    return false;
  }
  value.fieldNames = array.fieldNames;
  value.elements.resize(array.elements.size());
  for (std::size_t i = 0; i < array.elements.size(); ++i) {
    const mxArray *element = array.elements[i];
    if (element) {
      if (!valueOfArray(*element, value.elements[i], error)) return false;
    } else {
      // A NULL element slot is sent as a default value, which the server reads as [].
      value.elements[i] = wire::Value{};  // an empty element is []
    }
  }
  return true;
}

} // namespace tellurix

using tellurix::elementCount;
using tellurix::wire::ClassId;

namespace {

// Class ids at or above mxFUNCTION_CLASS are rejected before the cast to the wire enum.
bool isPlainClass(mxClassID classId) {
  return classId < mxFUNCTION_CLASS &&
         tellurix::wire::isPlainArray(static_cast<ClassId>(classId));
}

// Cell or struct slot, NULL when out of range.
mxArray **slotOf(const mxArray *array, mxClassID classId, std::size_t index) {
  // Casts away const so the getters and the setters can share one bounds-checked lookup.
  if (!array || array->classId != classId || index >= array->elements.size()) return nullptr;
  return const_cast<mxArray **>(&array->elements[index]);
}

// Struct slots are laid out element by element, each holding all its fields. With 2 fields,
// element 3's field 1 is slot 3 × 2 + 1 = 7.
mxArray **fieldSlot(const mxArray *array, mwIndex index, int number) {
  if (!array || array->classId != mxSTRUCT_CLASS || number < 0 ||
      static_cast<std::size_t>(number) >= array->fieldNames.size())
    return nullptr;
  const std::size_t fields = array->fieldNames.size();
  if (index >= elementCount(*array)) return nullptr;
  return slotOf(array, mxSTRUCT_CLASS, index * fields + static_cast<std::size_t>(number));
}

} // namespace

extern "C" {

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return mxCreateNumericMatrix(m, n, mxDOUBLE_CLASS, complexity);
}

mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity complexity) {
  const mwSize dims[2] = {m, n};
  return mxCreateNumericArray(2, dims, classid, complexity);
}

mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID classid,
                              mxComplexity complexity) {
  const auto wireClass = static_cast<ClassId>(classid);
  // Logical and char are not numeric here; they have their own creators below.
  if (classid >= mxFUNCTION_CLASS || !tellurix::wire::isNumeric(wireClass) || (ndim && !dims))
    return nullptr;
  return tellurix::createPlain(wireClass, ndim, dims, complexity == mxCOMPLEX);
}

mxArray *mxCreateLogicalArray(mwSize ndim, const mwSize *dims) {
  return ndim && !dims ? nullptr : tellurix::createPlain(ClassId::Logical, ndim, dims, false);
}

mxArray *mxCreateCharArray(mwSize ndim, const mwSize *dims) {
  return ndim && !dims ? nullptr : tellurix::createPlain(ClassId::Char, ndim, dims, false);
}

mxArray *mxCreateString(const char *text) {
  if (!text) text = "";
  // A NULL text gives a 1×0 char array. Only strlen bytes are copied, with no terminator.
  const mwSize dims[2] = {1, std::strlen(text)};
  mxArray *array = mxCreateCharArray(2, dims);
  if (array && dims[1] > 0) std::memcpy(array->real, text, dims[1]);
  return array;
}

mxArray *mxCreateCellArray(mwSize ndim, const mwSize *dims) {
  if (ndim && !dims) return nullptr;
  mxArray *array = tellurix::newArray(mxCELL_CLASS, "cell", ndim, dims);
  std::size_t count = 0;
  if (!array) return nullptr;
  try {
    // An overflowing element count is turned into bad_alloc so the one catch frees the array.
    if (!tellurix::countOf(array->dims, count)) throw std::bad_alloc();
    array->elements.assign(count, nullptr);
  } catch (const std::exception &) {
    mxDestroyArray(array);
    return nullptr;
  }
  return array;
}

mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields,
                             const char **fieldnames) {
  // Each name must be valid and unique, and any rejection frees the array. There is one NULL slot
  // per element per field, so with zero fields no slots are made.
  if ((ndim && !dims) || nfields < 0 || (nfields > 0 && !fieldnames)) return nullptr;
  mxArray *array = tellurix::newArray(mxSTRUCT_CLASS, "struct", ndim, dims);
  if (!array) return nullptr;
  try {
    for (int i = 0; i < nfields; ++i) {
      const std::string name = fieldnames[i] ? fieldnames[i] : "";
      if (!tellurix::wire::isValidName(name)) throw std::invalid_argument("field name");
      for (const std::string &seen : array->fieldNames)
        if (seen == name) throw std::invalid_argument("field name");
      array->fieldNames.push_back(name);
    }
    std::size_t count = 0, slots = 0;
    if (!tellurix::countOf(array->dims, count) ||
        !tellurix::multiplyInto(count, array->fieldNames.size(), slots))
      throw std::bad_alloc();
    array->elements.assign(slots, nullptr);
  } catch (const std::exception &) {
    mxDestroyArray(array);
    return nullptr;
  }
  return array;
}

mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity) {
  return tellurix::createSparse("double", m, n, nzmax, complexity == mxCOMPLEX, sizeof(double));
}

mxArray *mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax) {
  return tellurix::createSparse("logical", m, n, nzmax, false, 1);
}

// ir and jc are always freed, even when the data blocks are lent. Elements are destroyed
// recursively, so a destroyed array takes every array stored in it with it.
void mxDestroyArray(mxArray *array) {
  if (!array) return;
  if (!array->lentData) {
    tellurix::freeBlock(array->real, array->dataBytes);
    tellurix::freeBlock(array->imag, array->dataBytes);
  }
  tellurix::freeBlock(array->ir, array->irBytes);
  tellurix::freeBlock(array->jc, array->jcBytes);
  for (mxArray *element : array->elements) mxDestroyArray(element);
  delete array;
}

mxClassID mxGetClassID(const mxArray *array) { return array ? array->classId : mxUNKNOWN_CLASS; }

const char *mxGetClassName(const mxArray *array) {
  return array ? array->className.c_str() : "unknown";
}

bool mxIsChar(const mxArray *array) { return array && array->classId == mxCHAR_CLASS; }
bool mxIsDouble(const mxArray *array) { return array && array->classId == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray *array) { return array && array->imag != nullptr; }
bool mxIsNumeric(const mxArray *array) {
  return array && array->classId < mxFUNCTION_CLASS &&
         tellurix::wire::isNumeric(static_cast<ClassId>(array->classId));
}
bool mxIsLogical(const mxArray *array) {
  return array && (array->classId == mxLOGICAL_CLASS ||
                   (array->classId == mxSPARSE_CLASS && array->className == "logical"));
}
bool mxIsCell(const mxArray *array) { return array && array->classId == mxCELL_CLASS; }
bool mxIsStruct(const mxArray *array) { return array && array->classId == mxSTRUCT_CLASS; }
bool mxIsSparse(const mxArray *array) { return array && array->classId == mxSPARSE_CLASS; }

size_t mxGetM(const mxArray *array) { return array ? array->dims[0] : 0; }

// All dimensions after the first are multiplied together. For example, dims 2×3×4 give N = 12.
size_t mxGetN(const mxArray *array) {
  if (!array) return 0;
  size_t n = 1;
  for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
  return n;
}

// A NULL array reports 2 dimensions, matching the 0×0 shape returned by mxGetDimensions.
mwSize mxGetNumberOfDimensions(const mxArray *array) { return array ? array->dims.size() : 2; }

const mwSize *mxGetDimensions(const mxArray *array) {
  static const mwSize none[2] = {0, 0};
  return array ? array->dims.data() : none;
}

size_t mxGetNumberOfElements(const mxArray *array) { return array ? elementCount(*array) : 0; }

size_t mxGetElementSize(const mxArray *array) {
  if (!array) return 0;
  // Logical sparse values are 1 byte and double sparse values are 8. Cell and struct give 0.
  if (array->classId == mxSPARSE_CLASS) return array->className == "logical" ? 1 : sizeof(double);
  return isPlainClass(array->classId)
             ? tellurix::wire::elementBytes(static_cast<ClassId>(array->classId))
             : 0;
}

// Only double arrays and double sparse arrays have a Pr; mxGetPi follows the same rule.
double *mxGetPr(const mxArray *array) {
  return array && (array->classId == mxDOUBLE_CLASS ||
                   (array->classId == mxSPARSE_CLASS && array->className == "double"))
             ? static_cast<double *>(array->real)
             : nullptr;
}
double *mxGetPi(const mxArray *array) {
  return mxGetPr(array) ? static_cast<double *>(array->imag) : nullptr;
}
char *mxGetChars(const mxArray *array) {
  return mxIsChar(array) ? static_cast<char *>(array->real) : nullptr;
}
void *mxGetData(const mxArray *array) { return array ? array->real : nullptr; }
void *mxGetImagData(const mxArray *array) { return array ? array->imag : nullptr; }

mwIndex *mxGetIr(const mxArray *array) { return mxIsSparse(array) ? array->ir : nullptr; }
mwIndex *mxGetJc(const mxArray *array) { return mxIsSparse(array) ? array->jc : nullptr; }
// The capacity is read back from the ir block's recorded size, so a zero-capacity create reports
// 1.
mwSize mxGetNzmax(const mxArray *array) {
  return mxIsSparse(array) ? array->irBytes / sizeof(mwIndex) : 0;
}

mxArray *mxGetCell(const mxArray *array, mwIndex index) {
  mxArray **slot = slotOf(array, mxCELL_CLASS, index);
  return slot ? *slot : nullptr;
}

// The array takes ownership of value. The old element is destroyed first, unless it is the very
// same pointer, which would otherwise be freed while still stored. An out-of-range index or a
// non-cell array leaves value unowned.
void mxSetCell(mxArray *array, mwIndex index, mxArray *value) {
  mxArray **slot = slotOf(array, mxCELL_CLASS, index);
  if (!slot || *slot == value) return;
  mxDestroyArray(*slot);
  *slot = value;
}

int mxGetNumberOfFields(const mxArray *array) {
  return mxIsStruct(array) ? static_cast<int>(array->fieldNames.size()) : 0;
}

const char *mxGetFieldNameByNumber(const mxArray *array, int number) {
  if (!mxIsStruct(array) || number < 0 || static_cast<std::size_t>(number) >= array->fieldNames.size())
    return nullptr;
  return array->fieldNames[static_cast<std::size_t>(number)].c_str();
}

int mxGetFieldNumber(const mxArray *array, const char *name) {
  if (!mxIsStruct(array) || !name) return -1;
  for (std::size_t i = 0; i < array->fieldNames.size(); ++i)
    if (array->fieldNames[i] == name) return static_cast<int>(i);
  return -1;
}

mxArray *mxGetFieldByNumber(const mxArray *array, mwIndex index, int number) {
  mxArray **slot = fieldSlot(array, index, number);
  return slot ? *slot : nullptr;
}

// Same ownership rule as mxSetCell, with the slot found through the struct layout.
void mxSetFieldByNumber(mxArray *array, mwIndex index, int number, mxArray *value) {
  mxArray **slot = fieldSlot(array, index, number);
  if (!slot || *slot == value) return;
  mxDestroyArray(*slot);
  *slot = value;
}

// Returns 0 only when the whole text fits with its terminator. For example, 5 chars into a 4-byte
// buffer copies 3, terminates the buffer, and returns 1.
int mxGetString(const mxArray *array, char *buffer, mwSize buflen) {
  if (!buffer || buflen == 0) return 1;
  if (!array || array->classId != mxCHAR_CLASS) {
    buffer[0] = '\0';
    return 1;
  }
  const mwSize count = elementCount(*array);
  const mwSize copied = count < buflen - 1 ? count : buflen - 1;
  if (copied > 0) std::memcpy(buffer, array->real, copied);
  buffer[copied] = '\0';
  return copied == count ? 0 : 1;
}

// A zero count or size still gets a 1-byte block, so the result is non-NULL on success.
void *mxCalloc(size_t count, size_t size) {
  if (count == 0 || size == 0) return std::calloc(1, 1);
  return std::calloc(count, size);
}

void mxFree(void *block) { std::free(block); }

} // extern "C"
