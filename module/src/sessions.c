/* open, close and eval: parse the arguments, call the engine, report in the module's terms. */
#include "sessions.h"

#include "engine.h"
#include "errors.h"
#include "handle_table.h"
#include "statement_output.h"

PyObject *tellurix_open(PyObject *self, PyObject *args)
{
    (void)self;
    const char *start = NULL;
    if (!PyArg_ParseTuple(args, "|s:open", &start))
        return NULL;
    /* Room first, so a started engine always has a slot to go into. */
    if (handle_table_reserve() < 0)
        return NULL;
    Engine *session = engOpen(start);
    if (session == NULL) {
        set_error_formatted(PyExc_RuntimeError, "Unable to start MATLAB engine");
        return NULL;
    }
    return PyLong_FromLong(handle_table_add(session));
}

PyObject *tellurix_close(PyObject *self, PyObject *args)
{
    (void)self;
    int handle;
    if (!PyArg_ParseTuple(args, "i:close", &handle))
        return NULL;
    Engine *session = handle_table_find(handle);
    if (session == NULL)
        return NULL;
    /* engClose frees the session whatever it returns, so the handle is gone either way. */
    handle_table_remove(handle);
    if (engClose(session) != 0) {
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
    Engine *session = handle_table_find(handle);
    if (session == NULL)
        return NULL;
    if (engEvalString(session, statement) != 0) {
        set_error_formatted(PyExc_RuntimeError, "Unable to evaluate string in MATLAB workspace");
        return NULL;
    }
    if (report_statement_output(session) < 0)
        return NULL;
    Py_RETURN_NONE;
}
