/* Values both ways between Python and the engine's arrays, for the Session type: every
   class Octave's values are made of, nested to any depth the engine allows. */
#ifndef TELLURIX_VALUE_CONVERSION_H
#define TELLURIX_VALUE_CONVERSION_H

#include "numpy_api.h"

#include "engine.h"
#include "matrix.h"
#include "module_state.h"

/* A new array the caller destroys, or NULL with an exception set: TypeError naming the
   Python type that cannot be converted, ValueError for bad field names or shapes. */
mxArray *python_to_mx(PyObject *value, tellurix_state *state);
/* A new reference, or NULL with an exception set: EngineError naming a class that cannot be
   converted (function handles, objects). */
PyObject *mx_to_python(const mxArray *array, tellurix_state *state);

/* True for an exact ndarray of native float64 or complex128 with two dimensions: the arrays
   native_matrix_to_mx converts. */
int is_native_matrix(PyObject *value);
/* Such an array as a double matrix, made in the memory engine shares with its server where
   it can (valid until the session's next call), else a new one; NULL when memory runs out.
   Runs without the interpreter lock (the caller holds a reference to array). */
mxArray *native_matrix_to_mx(PyArrayObject *array, Engine *engine);
/* 0 when such an array fits in the memory available, else -1 with MemoryError saying how
   much it needs; asked before any memory is taken for it. */
int native_matrix_fits(PyArrayObject *array);

/* The per-kind conversions the two above dispatch to. */
mxArray *numeric_array_to_mx(PyArrayObject *array);
mxArray *python_scalar_to_mx(PyObject *value);
PyObject *numeric_to_python(const mxArray *array);
mxArray *text_to_mx(PyObject *text);
mxArray *text_array_to_mx(PyArrayObject *array);
PyObject *text_to_python(const mxArray *array);
mxArray *sequence_to_cell(PyObject *sequence, int column, tellurix_state *state);
mxArray *object_array_to_cell(PyArrayObject *array, tellurix_state *state);
PyObject *cell_to_python(const mxArray *array, tellurix_state *state);
mxArray *dict_to_struct(PyObject *dict, tellurix_state *state);
mxArray *record_array_to_struct(PyArrayObject *array, tellurix_state *state);
PyObject *struct_to_python(const mxArray *array, tellurix_state *state);
/* NULL without an exception when value is not a SciPy sparse matrix. */
mxArray *sparse_to_mx(PyObject *value, int *is_sparse);
PyObject *sparse_to_python(const mxArray *array, tellurix_state *state);

#endif
