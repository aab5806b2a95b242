/* Python values to engine arrays: one table of what each Python type becomes.
     None -> [] (0-by-0 double); bool -> logical; int -> int64 (uint64 above its range);
     float -> double; complex -> complex double; str, bytes -> char row;
     dict -> 1-by-1 struct (a SciPy dok_matrix, a dict too, is sparse); CellRow, CellColumn -> 1-by-N, N-by-1 cell;
     list, tuple -> a matrix when NumPy makes a numeric array of it, else a 1-by-N cell;
     NumPy arrays and scalars, and objects NumPy makes arrays of (__array__,
       __array_interface__): numeric and bool -> their class; str, bytes -> char;
       object -> cell; records -> struct array; SciPy sparse -> sparse. */
#include "value_conversion.h"
#include "messages.h"

static mxArray *array_to_mx(PyArrayObject *array, tellurix_state *state)
{
    PyArray_Descr *descr = PyArray_DESCR(array);
    int type = PyArray_TYPE(array);
    if (PyDataType_HASFIELDS(descr))
        return record_array_to_struct(array, state);
    if (PyTypeNum_ISBOOL(type) || PyTypeNum_ISNUMBER(type))
        return numeric_array_to_mx(array);
    if (type == NPY_UNICODE || type == NPY_STRING)
        return text_array_to_mx(array);
    if (type == NPY_OBJECT)
        return object_array_to_cell(array, state);
    raise_message(MESSAGE_DTYPE_NOT_CONVERTIBLE, (PyObject *)descr);
    return NULL;
}

/* A numeric list is a matrix; anything else in it makes it a cell. */
static mxArray *sequence_to_mx(PyObject *sequence, tellurix_state *state)
{
    PyArrayObject *array = (PyArrayObject *)PyArray_FROMANY(sequence, NPY_NOTYPE, 0, 0, 0);
    if (array == NULL) {
        PyErr_Clear(); /* ragged: a cell */
    } else if (PyTypeNum_ISBOOL(PyArray_TYPE(array)) || PyTypeNum_ISNUMBER(PyArray_TYPE(array))) {
        mxArray *matrix = numeric_array_to_mx(array);
        Py_DECREF(array);
        return matrix;
    } else {
        Py_DECREF(array);
    }
    return sequence_to_cell(sequence, 0, state);
}

static mxArray *convert(PyObject *value, tellurix_state *state)
{
    if (value == Py_None)
        return mxCreateDoubleMatrix(0, 0, mxREAL);
    if (PyBool_Check(value) || PyLong_Check(value) || PyFloat_Check(value) || PyComplex_Check(value))
        return python_scalar_to_mx(value);
    if (PyUnicode_Check(value) || PyBytes_Check(value))
        return text_to_mx(value);
    int is_sparse = 0;
    if (PyDict_Check(value)) {
        /* SciPy's dok_matrix is a dict: sparse matrices come before mappings. */
        mxArray *sparse = PyDict_CheckExact(value) ? NULL : sparse_to_mx(value, &is_sparse);
        if (is_sparse || PyErr_Occurred())
            return sparse;
        return dict_to_struct(value, state);
    }
    if (PyObject_TypeCheck(value, (PyTypeObject *)state->cell_row_type))
        return sequence_to_cell(value, 0, state);
    if (PyObject_TypeCheck(value, (PyTypeObject *)state->cell_column_type))
        return sequence_to_cell(value, 1, state);
    if (PyList_Check(value) || PyTuple_Check(value))
        return sequence_to_mx(value, state);
    if (PyArray_Check(value))
        return array_to_mx((PyArrayObject *)value, state);
    if (PyArray_IsScalar(value, Generic)) {
        PyArrayObject *array = (PyArrayObject *)PyArray_FromScalar(value, NULL);
        mxArray *matrix = array == NULL ? NULL : array_to_mx(array, state);
        Py_XDECREF(array);
        return matrix;
    }
    mxArray *sparse = sparse_to_mx(value, &is_sparse);
    if (is_sparse || PyErr_Occurred())
        return sparse;
    if (PyObject_HasAttrString(value, "__array__") ||
        PyObject_HasAttrString(value, "__array_interface__")) {
        PyArrayObject *array = (PyArrayObject *)PyArray_FROMANY(value, NPY_NOTYPE, 0, 0, 0);
        mxArray *matrix = array == NULL ? NULL : array_to_mx(array, state);
        Py_XDECREF(array);
        return matrix;
    }
    raise_message(MESSAGE_TYPE_NOT_CONVERTIBLE, Py_TYPE(value)->tp_name);
    return NULL;
}

/* How deep the conversion running on this thread is: the engine takes ENG_MAX_DEPTH levels,
   so a deeper value is refused here, before it can exhaust the C stack (Python's own
   recursion limit may have been raised far beyond what the stack holds). */
static _Thread_local unsigned conversion_depth;

mxArray *python_to_mx(PyObject *value, tellurix_state *state)
{
    if (conversion_depth > ENG_MAX_DEPTH) {
        raise_engine_message(state, 0, MESSAGE_NESTED_TOO_DEEP);
        return NULL;
    }
    if (Py_EnterRecursiveCall(message_text(MESSAGE_CONVERTING_FOR_ENGINE)))
        return NULL;
    ++conversion_depth;
    mxArray *matrix = convert(value, state);
    --conversion_depth;
    Py_LeaveRecursiveCall();
    return matrix;
}
