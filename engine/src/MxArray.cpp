// MX array API: matrices as the engine hands them over.
#include "MxArray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace tellurix {
namespace {

const char *classNameOf(mxClassID id) {
  switch (id) {
  case mxCELL_CLASS: return "cell";
  case mxSTRUCT_CLASS: return "struct";
  case mxLOGICAL_CLASS: return "logical";
  case mxCHAR_CLASS: return "char";
  case mxDOUBLE_CLASS: return "double";
  case mxSINGLE_CLASS: return "single";
  case mxINT8_CLASS: return "int8";
  case mxUINT8_CLASS: return "uint8";
  case mxINT16_CLASS: return "int16";
  case mxUINT16_CLASS: return "uint16";
  case mxINT32_CLASS: return "int32";
  case mxUINT32_CLASS: return "uint32";
  case mxINT64_CLASS: return "int64";
  case mxUINT64_CLASS: return "uint64";
  case mxFUNCTION_CLASS: return "function_handle";
  case mxSPARSE_CLASS: return "double";
  default: return "unknown";
  }
}

// Bytes for count elements of size unit, false on overflow. Zero elements still get one byte
// so an empty array has non-NULL data pointers like any other.
bool blockBytes(mwSize count, std::size_t unit, std::size_t &bytes) {
  if (count != 0 && count > SIZE_MAX / unit) return false;
  bytes = count == 0 ? 1 : count * unit;
  return true;
}

// Blocks this large get their own mapping of transparent huge pages: first touching fresh
// memory in 4 KiB pages costs more than copying the data (on this project's VMs by far).
// (glibc's malloc maps a block of the size just freed afresh each time, so a loop of gets
// would fault every page in again.) Smaller ones come from malloc.
constexpr std::size_t kLargeBlock = std::size_t(4) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// A large block's mapping: its size rounded up to whole pages, as munmap needs it.
std::size_t mappedBytes(std::size_t bytes) { return (bytes + pageSize() - 1) & ~(pageSize() - 1); }

void *allocateBlock(std::size_t bytes, bool zeroed) {
  if (bytes < kLargeBlock) return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  // Map a huge page more than needed and keep an aligned stretch, so every page is huge.
  const std::size_t kept = mappedBytes(bytes);
  const std::size_t mapped = kept + kHugePage;
  void *region = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(region);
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

void freeBlock(void *block, std::size_t bytes) {
  if (!block) return;
  if (bytes < kLargeBlock) {
    std::free(block);
    return;
  }
  // The same page-rounded length as mapped, so nothing of the block stays behind.
  ::munmap(block, mappedBytes(bytes));
}

mxArray *createArray(mxClassID classId, const std::string &className,
                     const std::vector<mwSize> &dims, bool isComplex, bool zeroed) {
  mxArray *array = new (std::nothrow) mxArray;
  if (!array) return nullptr;
  try {
    array->classId = classId;
    array->className = className.empty() ? classNameOf(classId) : className;
    array->dims = dims;
    while (array->dims.size() < 2) array->dims.push_back(1);
  } catch (const std::bad_alloc &) {
    delete array;
    return nullptr;
  }
  const mwSize count = elementCount(*array);
  auto allocate = [zeroed, array](std::size_t bytes) {
    array->blockBytes = bytes;
    return allocateBlock(bytes, zeroed);
  };
  std::size_t bytes = 0;
  bool ok = true;
  if (classId == mxDOUBLE_CLASS) {
    ok = blockBytes(count, sizeof(double), bytes);
    if (ok) array->real = static_cast<double *>(allocate(bytes));
    ok = ok && array->real;
    if (ok && isComplex) {
      array->imag = static_cast<double *>(allocate(bytes));
      ok = array->imag != nullptr;
    }
  } else if (classId == mxCHAR_CLASS) {
    ok = blockBytes(count, 1, bytes);
    if (ok) array->chars = static_cast<char *>(allocate(bytes));
    ok = ok && array->chars;
  }
  if (!ok) {
    mxDestroyArray(array);
    return nullptr;
  }
  return array;
}

} // namespace

mwSize elementCount(const mxArray &array) {
  mwSize count = 1;
  for (mwSize d : array.dims) count *= d;
  return count;
}

mxArray *createUninitialisedArray(mxClassID classId, const std::string &className,
                                  const std::vector<mwSize> &dims, bool isComplex) {
  return createArray(classId, className, dims, isComplex, false);
}

} // namespace tellurix

using tellurix::elementCount;

extern "C" {

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  if (n != 0 && m > SIZE_MAX / sizeof(double) / n) return nullptr;
  return tellurix::createArray(mxDOUBLE_CLASS, "", {m, n}, complexity == mxCOMPLEX, true);
}

mxArray *mxCreateString(const char *text) {
  if (!text) text = "";
  const std::size_t length = std::strlen(text);
  mxArray *array = tellurix::createArray(mxCHAR_CLASS, "", {1, length}, false, false);
  if (array && length > 0) std::memcpy(array->chars, text, length);
  return array;
}

void mxDestroyArray(mxArray *array) {
  if (!array) return;
  tellurix::freeBlock(array->real, array->blockBytes);
  tellurix::freeBlock(array->imag, array->blockBytes);
  tellurix::freeBlock(array->chars, array->blockBytes);
  delete array;
}

mxClassID mxGetClassID(const mxArray *array) { return array ? array->classId : mxUNKNOWN_CLASS; }

const char *mxGetClassName(const mxArray *array) {
  return array ? array->className.c_str() : "unknown";
}

bool mxIsChar(const mxArray *array) { return array && array->classId == mxCHAR_CLASS; }
bool mxIsDouble(const mxArray *array) { return array && array->classId == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray *array) { return array && array->imag != nullptr; }

size_t mxGetM(const mxArray *array) { return array ? array->dims[0] : 0; }

size_t mxGetN(const mxArray *array) {
  if (!array) return 0;
  size_t n = 1;
  for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
  return n;
}

mwSize mxGetNumberOfDimensions(const mxArray *array) { return array ? array->dims.size() : 2; }

const mwSize *mxGetDimensions(const mxArray *array) {
  static const mwSize none[2] = {0, 0};
  return array ? array->dims.data() : none;
}

double *mxGetPr(const mxArray *array) { return array ? array->real : nullptr; }
double *mxGetPi(const mxArray *array) { return array ? array->imag : nullptr; }
char *mxGetChars(const mxArray *array) { return array ? array->chars : nullptr; }

int mxGetString(const mxArray *array, char *buffer, mwSize buflen) {
  if (!buffer || buflen == 0) return 1;
  if (!array || array->classId != mxCHAR_CLASS) {
    buffer[0] = '\0';
    return 1;
  }
  const mwSize count = elementCount(*array);
  const mwSize copied = count < buflen - 1 ? count : buflen - 1;
  if (copied > 0) std::memcpy(buffer, array->chars, copied);
  buffer[copied] = '\0';
  return copied == count ? 0 : 1;
}

void *mxCalloc(size_t count, size_t size) {
  if (count == 0 || size == 0) return std::calloc(1, 1);
  return std::calloc(count, size);
}

void mxFree(void *block) { std::free(block); }

} // extern "C"
