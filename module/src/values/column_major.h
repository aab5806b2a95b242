/* Where NumPy and the engine meet on shape and element order. The engine stores elements
   column-major; a NumPy array of the same shape is addressed through its strides. */
#ifndef TELLURIX_COLUMN_MAJOR_H
#define TELLURIX_COLUMN_MAJOR_H

#include "numpy_api.h"

#include "matrix.h"

/* Byte offset in array of the element whose column-major index is k. */
npy_intp column_major_offset(PyArrayObject *array, npy_intp k);
/* Engine dimensions of a NumPy shape: rank 0 is 1-by-1, a vector of length n is 1-by-n, the
   rest keep every dimension. Returns the dimension count (at most NPY_MAXDIMS). */
int engine_dims_of(PyArrayObject *array, mwSize *dims);
/* NumPy shape of engine dimensions; -1 with EngineError-free ValueError when there are more
   than NumPy allows. */
int numpy_shape_of(const mxArray *array, npy_intp *shape);
/* An array over engine data (column-major) with NumPy's view of it; the caller keeps data
   alive for as long as the view is used. */
PyArrayObject *column_major_view(void *data, int type, int rank, const npy_intp *shape,
                                 int writeable);
/* One half (0 real, 1 imaginary) of a complex array, as a read-only plain ndarray over the
   array's own buffer (holding a reference to it): never through .real or .imag, which a
   subclass may override to give anything. */
PyArrayObject *complex_half(PyArrayObject *array, int half);

#endif
