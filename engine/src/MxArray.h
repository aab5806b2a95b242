// What an mxArray holds, shared by the MX calls and the engine client.
#ifndef TELLURIX_ENGINE_MXARRAY_H
#define TELLURIX_ENGINE_MXARRAY_H

#include "matrix.h"

#include <string>
#include <vector>

struct mxArray_tag {
  mxClassID classId{mxUNKNOWN_CLASS};
  std::string className;
  std::vector<mwSize> dims;  // at least two
  double *real{};            // double: numel doubles, column-major
  double *imag{};            // complex double only
  char *chars{};             // char: numel bytes, column-major
  std::size_t blockBytes{};  // size of each data block, for releasing it
};

namespace tellurix {

// Product of the dimensions.
mwSize elementCount(const mxArray &array);
// A new array of the given class and shape whose data blocks are allocated but not
// initialised (the engine fills them); NULL when memory runs out.
mxArray *createUninitialisedArray(mxClassID classId, const std::string &className,
                                  const std::vector<mwSize> &dims, bool isComplex);

} // namespace tellurix

#endif
