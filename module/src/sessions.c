/* open, close and eval: parse the arguments, call the engine, report in the module's terms. */
#include "sessions.h"

#include "engine.h"
#include "engine_call.h"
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
    Engine *engine = engine_open(start);
    if (engine == NULL && PyErr_Occurred())
        return NULL; /* Ctrl-C */
    if (engine == NULL) {
        set_error_formatted(PyExc_RuntimeError, "Unable to start MATLAB engine");
        return NULL;
    }
    /* Another thread may have filled the room meanwhile. */
    if (session_table_reserve() < 0) {
        engClose(engine);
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

PyObject *tellurix_eval_with_timeout(int handle, const char *statement, double timeout)
{
    session *s = session_acquire(handle);
    if (s == NULL)
        return NULL;
    engine_call call;
    if (engine_call_begin(&call, s, timeout) < 0) {
        session_release(s);
        return NULL;
    }
    Engine *engine = session_engine(s);
    live_output live;
    live_output_begin(&live, engine);
    int status;
    Py_BEGIN_ALLOW_THREADS
    status = engEvalString(engine, statement);
    Py_END_ALLOW_THREADS
    /* First the output's own failure, then an interrupt (which wins), then the engine's. */
    int failed = live_output_end(&live) < 0;
    PyObject *error = !failed && status == 0 ? statement_error_text(engine) : NULL;
    failed = failed || PyErr_Occurred() != NULL;
    if (engine_call_end(&call) < 0) {
        failed = 1; /* KeyboardInterrupt or TimeoutError */
    } else if (!failed && status != 0) {
        set_error_formatted(PyExc_RuntimeError, "Unable to evaluate string in MATLAB workspace");
        failed = 1;
    }
    session_release(s);
    if (failed) {
        Py_XDECREF(error);
        return NULL;
    }
    if (error != NULL && show_statement_error(error) < 0)
        return NULL;
    Py_RETURN_NONE;
}

PyObject *tellurix_eval(PyObject *self, PyObject *args)
{
    (void)self;
    int handle;
    const char *statement;
    if (!PyArg_ParseTuple(args, "is:eval", &handle, &statement))
        return NULL;
    return tellurix_eval_with_timeout(handle, statement, 0);
}
