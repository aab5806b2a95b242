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
   our own copy fills, without the interpreter lock and straight into shared memory. */
int is_native_matrix(PyObject *value);
/* Any numeric array as a double matrix (complex when the array is), shaped by engine_dims_of;
   made in the memory engine shares with its server when engine is given and the array is a
   native matrix (then valid until the session's next call). NULL without an exception when
   memory runs out, with NumPy's when its cast fails. Runs without the interpreter lock for a
   native matrix only (the caller holds a reference to array). */
mxArray *array_to_double_mx(PyArrayObject *array, Engine *engine);
/* Whether the array's double copy fits in the memory available, asked before any memory is
   taken for it; native_matrix_fits says so with MemoryError saying how much it needs. */
int double_copy_fits(PyArrayObject *array);
int native_matrix_fits(PyArrayObject *array);

/* The per-kind conversions the two above dispatch to. */
mxArray *numeric_array_to_mx(PyArrayObject *array);
mxArray *python_scalar_to_mx(PyObject *value);
PyObject *numeric_to_python(const mxArray *array);
/* A numeric or logical array's elements in a new NumPy array of the given shape, which holds
   as many elements. */
PyObject *numeric_to_array(const mxArray *array, int rank, const npy_intp *shape);
mxArray *text_to_mx(PyObject *text);
/* The bytes the engine keeps for a str (UTF-8, lone surrogates back to the bytes they
   stand for) or a bytes object, as a new bytes object; and such bytes back to str. */
PyObject *text_bytes(PyObject *text);
PyObject *text_from_bytes(const char *bytes, size_t length);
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
