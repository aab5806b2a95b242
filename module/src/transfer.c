/* get and put: parse, hold the session, then one conversion each way. Every matrix
   fetched or made here is destroyed before returning; the engine keeps its own copies. */
#include "transfer.h"

#include "engine.h"
#include "engine_call.h"
#include "errors.h"
#include "from_python.h"
#include "session_table.h"
#include "to_python.h"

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
    matrix = engGetVariable(session_engine(s), name);
    Py_END_ALLOW_THREADS
    int interrupted = engine_call_end(&call) < 0;
    session_release(s);
    if (interrupted) {
        mxDestroyArray(matrix);
        return NULL;
    }
    if (matrix == NULL) {
        set_error_formatted(PyExc_RuntimeError, "Unable to get matrix from MATLAB workspace");
        return NULL;
    }
    PyObject *result;
    if (mxIsChar(matrix)) {
        result = matrix_to_string(matrix);
    } else if (mxIsDouble(matrix)) {
        result = matrix_to_array(matrix);
    } else {
        set_error_formatted(PyExc_RuntimeError,
                            "Only floating-point and character arrays are currently supported");
        result = NULL;
    }
    mxDestroyArray(matrix);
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
    /* Our own reference, so the value outlives whatever the conversion calls back into. */
    Py_INCREF(value);
    mxArray *matrix = PyUnicode_Check(value) || PyBytes_Check(value) ? string_to_matrix(value)
                                                                     : value_to_matrix(value);
    Py_DECREF(value);
    if (matrix == NULL) {
        session_release(s);
        return NULL;
    }
    engine_call call;
    if (engine_call_begin(&call, s, 0) < 0) {
        session_release(s);
        mxDestroyArray(matrix);
        return NULL;
    }
    int status;
    Py_BEGIN_ALLOW_THREADS
    status = engPutVariable(session_engine(s), name, matrix);
    Py_END_ALLOW_THREADS
    int interrupted = engine_call_end(&call) < 0;
    session_release(s);
    mxDestroyArray(matrix);
    if (interrupted)
        return NULL;
    if (status != 0) {
        set_error_formatted(PyExc_RuntimeError, "Unable to put matrix into MATLAB workspace");
        return NULL;
    }
    Py_RETURN_NONE;
}
