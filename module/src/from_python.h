/* Python values to engine matrices. Each returns a new matrix the caller destroys, or
   NULL with an exception set. */
#ifndef TELLURIX_FROM_PYTHON_H
#define TELLURIX_FROM_PYTHON_H

#include "numpy_api.h"

#include "engine.h"
#include "matrix.h"

/* str (as UTF-8) or bytes to a char array, up to the first NUL. */
mxArray *string_to_matrix(PyObject *string);
/* The array anything else reads as (a new reference), or NULL with an exception
   set. Python code may run here (a value's __array__). */
PyArrayObject *value_to_array(PyObject *value);
/* A numeric array of rank 0, 1 or 2, read through its strides, made for engine: native
   float64 and complex128 data is copied straight into the memory the session shares with
   its server where it has such memory, and the matrix is then valid only until the
   session's next call. */
mxArray *array_to_matrix_for(PyArrayObject *array, Engine *engine);

#endif
