/* open, close and eval: parse the arguments, call the engine, report in the module's terms. */
#include "sessions.h"

#include "engine.h"
#include "errors.h"
#include "session_table.h"
#include "statement_output.h"

PyObject *tellurix_open(PyObject *self, PyObject *args)
{
    (void)self;
    const char *start = NULL;
    if (!PyArg_ParseTuple(args, "|s:open", &start))
        return NULL;
    /* Room first, so a started engine always has a slot to go into. */
    if (session_table_reserve() < 0)
        return NULL;
    Engine *engine = engOpen(start);
    if (engine == NULL) {
        set_error_formatted(PyExc_RuntimeError, "Unable to start MATLAB engine");
        return NULL;
    }
    int handle = session_table_add(engine);
    return handle < 0 ? NULL : PyLong_FromLong(handle);
}

PyObject *tellurix_close(PyObject *self, PyObject *args)
{
    (void)self;
    int handle, status;
    if (!PyArg_ParseTuple(args, "i:close", &handle))
        return NULL;
    /* The handle is gone either way; a call still running on it ends the engine later. */
    if (session_close(handle, &status) < 0)
        return NULL;
    if (status != 0) {
        set_error_formatted(PyExc_RuntimeError, "Unable to close session");
        return NULL;
    }
    Py_RETURN_NONE;
}

PyObject *tellurix_eval(PyObject *self, PyObject *args)
{
    (void)self;
    int handle;
    const char *statement;
    if (!PyArg_ParseTuple(args, "is:eval", &handle, &statement))
        return NULL;
    session *s = session_acquire(handle);
    if (s == NULL)
        return NULL;
    int failed = engEvalString(session_engine(s), statement) != 0;
    if (failed)
        set_error_formatted(PyExc_RuntimeError, "Unable to evaluate string in MATLAB workspace");
    else
        failed = report_statement_output(session_engine(s)) < 0;
    session_release(s);
    if (failed)
        return NULL;
    Py_RETURN_NONE;
}
