/* Values as the module's five functions give and take them, on top of the Session's
   converters: doubles and chars only, a row or a column read as a 1-D array, a 1-D array
   written as a column, and the functions' fixed error texts. Each returns a new value, or
   NULL with the exception set. */
#ifndef TELLURIX_MODULE_FUNCTION_VALUES_H
#define TELLURIX_MODULE_FUNCTION_VALUES_H

#include "numpy_api.h"

#include "engine.h"
#include "matrix.h"

/* What get gives for a matrix: a char array's text up to its first NUL as str, a double
   matrix of one or two dimensions as a float64 or complex128 array. */
PyObject *module_get_value(const mxArray *matrix);
/* What put makes of a str or bytes: a char row of its text up to the first NUL. */
mxArray *module_put_text(PyObject *text);
/* The array put reads anything else as: a plain ndarray itself, read in place; any other
   value as NumPy makes it a complex array, seen as real when no imaginary part is set. Python
   code may run here (a value's __array__). */
PyArrayObject *module_put_array(PyObject *value);
/* Such an array (rank 0 to 2, numeric) as a double matrix, made for engine: native float64
   and complex128 data is copied straight into the memory the session shares with its server
   where it has such memory, and the matrix is then valid only until the session's next call. */
mxArray *module_put_matrix(PyArrayObject *array, Engine *engine);

#endif
