/* Engine matrices to Python values. */
#ifndef TELLURIX_TO_PYTHON_H
#define TELLURIX_TO_PYTHON_H

#include <Python.h>

#include "matrix.h"

/* A char array's text as str, up to its first NUL. */
PyObject *matrix_to_string(const mxArray *matrix);
/* A real or complex double matrix as a new NumPy array (rank 1 for a row or column). */
PyObject *matrix_to_array(const mxArray *matrix);

#endif
