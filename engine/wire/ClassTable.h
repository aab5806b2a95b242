// The classes a value can have on the wire, listed once. Their numbers are mxClassID's
// (the client checks every one of them against matrix.h); the server cannot include
// matrix.h, whose names clash with Octave's own MX header.
#ifndef TELLURIX_WIRE_CLASSTABLE_H
#define TELLURIX_WIRE_CLASSTABLE_H

#include <cstddef>
#include <cstdint>
#include <string>

// X(wire name, mxClassID name, number, Octave class name, bytes of one element or 0)
#define TELLURIX_WIRE_CLASSES(X)                                   \
  X(Unknown, mxUNKNOWN_CLASS, 0, "unknown", 0)                     \
  X(Cell, mxCELL_CLASS, 1, "cell", 0)                              \
  X(Struct, mxSTRUCT_CLASS, 2, "struct", 0)                        \
  X(Logical, mxLOGICAL_CLASS, 3, "logical", 1)                     \
  X(Char, mxCHAR_CLASS, 4, "char", 1)                              \
  X(Void, mxVOID_CLASS, 5, "void", 0)                              \
  X(Double, mxDOUBLE_CLASS, 6, "double", 8)                        \
  X(Single, mxSINGLE_CLASS, 7, "single", 4)                        \
  X(Int8, mxINT8_CLASS, 8, "int8", 1)                              \
  X(Uint8, mxUINT8_CLASS, 9, "uint8", 1)                           \
  X(Int16, mxINT16_CLASS, 10, "int16", 2)                          \
  X(Uint16, mxUINT16_CLASS, 11, "uint16", 2)                       \
  X(Int32, mxINT32_CLASS, 12, "int32", 4)                          \
  X(Uint32, mxUINT32_CLASS, 13, "uint32", 4)                       \
  X(Int64, mxINT64_CLASS, 14, "int64", 8)                          \
  X(Uint64, mxUINT64_CLASS, 15, "uint64", 8)                       \
  X(Function, mxFUNCTION_CLASS, 16, "function_handle", 0)          \
  X(Sparse, mxSPARSE_CLASS, 17, "sparse", 0)

namespace tellurix {
namespace wire {

enum class ClassId : std::uint32_t {
#define TELLURIX_WIRE_ENUM(name, mx, number, text, bytes) name = number,
  TELLURIX_WIRE_CLASSES(TELLURIX_WIRE_ENUM)
#undef TELLURIX_WIRE_ENUM
};

// False for numbers outside the table.
bool isKnownClass(std::uint32_t number);
// Octave's name for the class ("double", "cell", ...).
const char *className(ClassId id);
// The class Octave calls name; Unknown for anything else (objects, "sparse").
ClassId classNamed(const std::string &name);
// Bytes of one element of a class stored as a plain block, 0 for the others.
std::size_t elementBytes(ClassId id);
// Numeric classes (double, single, integers): the ones that can be complex.
bool isNumeric(ClassId id);
// Classes whose data is one plain block of elements (numeric, logical, char).
inline bool isPlainArray(ClassId id) { return elementBytes(id) != 0; }

} // namespace wire
} // namespace tellurix

#endif
