// What an mxArray holds, shared by the MX calls and the engine client.
#ifndef TELLURIX_ENGINE_MXARRAY_H
#define TELLURIX_ENGINE_MXARRAY_H

#include "matrix.h"

#include "Value.h"

#include <string>
#include <vector>

struct mxArray_tag {
  mxClassID classId{mxUNKNOWN_CLASS};
  std::string className;
  std::vector<mwSize> dims;  // at least two
  // Numeric, logical and char arrays: numel elements, column-major; sparse: nzmax values.
  void *real{};
  void *imag{};              // complex only
  std::size_t dataBytes{};   // bytes of each of real and imag
  bool lentData{false};      // real and imag lie in a session's shared memory: not ours to free
  mwIndex *ir{};             // sparse: nzmax row indices
  mwIndex *jc{};             // sparse: columns + 1 column starts
  std::size_t irBytes{};
  std::size_t jcBytes{};
  std::vector<std::string> fieldNames;   // struct
  std::vector<mxArray *> elements;       // cell: numel; struct: numel * fields; owned
};

namespace tellurix {

// Product of the dimensions.
mwSize elementCount(const mxArray &array);
// The memory data blocks are made of; received blocks come from it so arrays adopt them.
wire::Allocator &blockAllocator();
// A new array whose shape, class and blocks are taken over from value (which is left
// without them); NULL when memory runs out.
mxArray *arrayFromValue(wire::Value &value);
// A real or complex double rows x cols matrix whose data is at real (and imag), which it
// does not own; NULL when memory runs out.
mxArray *matrixOver(void *real, void *imag, std::size_t rows, std::size_t cols);
// A value that borrows array's data (array must outlive it); false with a message for an
// array that cannot travel.
bool valueOfArray(const mxArray &array, wire::Value &value, std::string &error);

} // namespace tellurix

#endif
