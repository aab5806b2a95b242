/* Python values to engine matrices. Each returns a new matrix the caller destroys, or
   NULL with an exception set. */
#ifndef TELLURIX_FROM_PYTHON_H
#define TELLURIX_FROM_PYTHON_H

#include "numpy_api.h"

#include "matrix.h"

/* str (as UTF-8) or bytes to a char array, up to the first NUL. */
mxArray *string_to_matrix(PyObject *string);
/* Anything else: an exact ndarray is read in place, other values go through NumPy. */
mxArray *value_to_matrix(PyObject *value);
/* A numeric array of rank 0, 1 or 2, read through its strides. */
mxArray *array_to_matrix(PyArrayObject *array);
/* Numbers, sequences, ndarray subclasses: made an array by NumPy first. */
mxArray *object_to_matrix(PyObject *value);

#endif
