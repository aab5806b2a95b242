/* get and put: parse, hold the session, then one conversion each way. Every matrix
   fetched or made here is destroyed before returning; the engine keeps its own copies. */
#include "transfer.h"

#include "engine.h"
#include "engine_call.h"
#include "errors.h"
#include "from_python.h"
#include "session_table.h"
#include "to_python.h"

/* What get gives for a matrix: a string, a double array, or NULL with the error set. */
static PyObject *matrix_to_python_value(const mxArray *matrix)
{
    if (mxIsChar(matrix))
        return matrix_to_string(matrix);
    if (mxIsDouble(matrix))
        return matrix_to_array(matrix);
    set_error_formatted(PyExc_RuntimeError,
                        "Only floating-point and character arrays are currently supported");
    return NULL;
}

PyObject *tellurix_get(PyObject *self, PyObject *args)
{
    (void)self;
    int handle;
    const char *name;
    if (!PyArg_ParseTuple(args, "is:get", &handle, &name))
        return NULL;
    session *s = session_acquire(handle);
    if (s == NULL)
        return NULL;
    engine_call call;
    if (engine_call_begin(&call, s, 0) < 0) {
        session_release(s);
        return NULL;
    }
    mxArray *matrix;
    Py_BEGIN_ALLOW_THREADS
    matrix = engGetVariableInSharedMemory(session_engine(s), name);
    Py_END_ALLOW_THREADS
    /* Its data may lie in the memory the session shares with its engine: it is read while
       the session is still held, before any other call can reuse that memory. */
    PyObject *result = matrix == NULL ? NULL : matrix_to_python_value(matrix);
    mxDestroyArray(matrix);
    int interrupted = engine_call_end(&call) < 0;
    session_release(s);
    if (interrupted) {
        Py_XDECREF(result);
        return NULL;
    }
    if (matrix == NULL)
        set_error_formatted(PyExc_RuntimeError, "Unable to get matrix from MATLAB workspace");
    return result;
}

PyObject *tellurix_put(PyObject *self, PyObject *args)
{
    (void)self;
    int handle;
    const char *name;
    PyObject *value;
    if (!PyArg_ParseTuple(args, "isO:put", &handle, &name, &value))
        return NULL;
    /* Held through the conversion, which may run Python code that closes the handle: the
       value then still goes to this session, which ends after the call. */
    session *s = session_acquire(handle);
    if (s == NULL)
        return NULL;
    /* Our own reference, so the value outlives whatever the conversion calls back into. A
       string becomes its matrix now; anything else the array it reads as, copied once the
       session is held (straight into the memory it shares with its engine, where it can). */
    Py_INCREF(value);
    int is_string = PyUnicode_Check(value) || PyBytes_Check(value);
    mxArray *matrix = is_string ? string_to_matrix(value) : NULL;
    PyArrayObject *array = is_string ? NULL : value_to_array(value);
    Py_DECREF(value);
    if (matrix == NULL && array == NULL) {
        session_release(s);
        return NULL;
    }
    engine_call call;
    if (engine_call_begin(&call, s, 0) < 0) {
        session_release(s);
        mxDestroyArray(matrix);
        Py_XDECREF(array);
        return NULL;
    }
    if (array != NULL) {
        matrix = array_to_matrix_for(array, session_engine(s));
        Py_DECREF(array);
    }
    int status = 1;
    if (matrix != NULL) {
        Py_BEGIN_ALLOW_THREADS
        status = engPutVariable(session_engine(s), name, matrix);
        Py_END_ALLOW_THREADS
    }
    int failed = engine_call_end(&call) < 0 || matrix == NULL;
    session_release(s);
    mxDestroyArray(matrix);
    if (failed)
        return NULL;
    if (status != 0) {
        set_error_formatted(PyExc_RuntimeError, "Unable to put matrix into MATLAB workspace");
        return NULL;
    }
    Py_RETURN_NONE;
}
