/* open, close, eval, get and put: parse, convert, one call through the call runner, and the
   fixed texts the five functions report in. Every matrix fetched or made here is destroyed
   before returning; the engine keeps its own copies. */
#include "module_functions.h"

#include "call_runner.h"
#include "engine.h"
#include "messages.h"
#include "module_function_values.h"
#include "session_table.h"
#include "statement_output.h"
#include "variable_transfer.h"

PyObject *tellurix_open(PyObject *self, PyObject *args)
{
    (void)self;
    const char *start = NULL;
    if (!PyArg_ParseTuple(args, "|s:open", &start))
        return NULL;
    int handle = open_session(start);
    if (handle == 0)
        return raise_message(MESSAGE_START_FAILED);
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
    if (status != 0)
        return raise_message(MESSAGE_CLOSE_FAILED);
    Py_RETURN_NONE;
}

/* Runs call on handle's session; 0 with outcome filled (clear it), -1 with an exception. */
static int run_on_handle(int handle, const engine_call *call, call_outcome *outcome)
{
    session *s = session_acquire(handle);
    return s == NULL ? -1 : run_engine_call(s, call, outcome);
}

static int evaluate(Engine *engine, void *statement)
{
    return engEvalString(engine, statement);
}

PyObject *tellurix_eval(PyObject *self, PyObject *args)
{
    (void)self;
    int handle;
    const char *statement;
    if (!PyArg_ParseTuple(args, "is:eval", &handle, &statement))
        return NULL;
    engine_call call = {0, 1, NULL, evaluate, NULL, (void *)statement};
    call_outcome outcome;
    if (run_on_handle(handle, &call, &outcome) < 0)
        return NULL;
    /* A statement that failed inside the engine is no failure of eval: its message goes to
       sys.stderr as a console shows it. */
    int failed = outcome.failed;
    int shown = failed || show_statement_error(outcome.message) == 0;
    call_outcome_clear(&outcome);
    if (failed)
        return raise_message(MESSAGE_EVAL_FAILED);
    if (!shown)
        return NULL;
    Py_RETURN_NONE;
}

static PyObject *get_value(const mxArray *matrix, void *unused)
{
    (void)unused;
    return module_get_value(matrix);
}

PyObject *tellurix_get(PyObject *self, PyObject *args)
{
    (void)self;
    variable_transfer t = {NULL, NULL, NULL, get_value, NULL, NULL};
    int handle;
    if (!PyArg_ParseTuple(args, "is:get", &handle, &t.name))
        return NULL;
    engine_call call = {0, 0, NULL, read_variable, convert_read_variable, &t};
    call_outcome outcome;
    if (run_on_handle(handle, &call, &outcome) < 0) {
        Py_XDECREF(t.value); /* read just before a Ctrl-C */
        return NULL;
    }
    call_outcome_clear(&outcome);
    if (t.value == NULL)
        return raise_message(MESSAGE_GET_FAILED);
    return t.value;
}

/* put's transfer: the variable's, and the array it reads a value as, which becomes its matrix
   only once the session is held, straight into the memory it shares with its engine where
   it can. */
typedef struct {
    variable_transfer variable; /* first: the steps take either */
    PyArrayObject *source;
    Engine *engine;
} array_put;

static int convert_array(void *context)
{
    array_put *put = context;
    if (put->source != NULL)
        put->variable.array = module_put_matrix(put->source, put->engine);
    return put->variable.array == NULL ? -1 : 0;
}

PyObject *tellurix_put(PyObject *self, PyObject *args)
{
    (void)self;
    array_put put = {{NULL, NULL, NULL, NULL, NULL, NULL}, NULL, NULL};
    int handle;
    PyObject *value;
    if (!PyArg_ParseTuple(args, "isO:put", &handle, &put.variable.name, &value))
        return NULL;
    /* Held through the conversion, which may run Python code that closes the handle: the
       value then still goes to this session, which ends after the call. */
    session *s = session_acquire(handle);
    if (s == NULL)
        return NULL;
    put.engine = session_engine(s);
    /* Our own reference, so the value outlives whatever the conversion calls back into. A
       string becomes its matrix now; anything else the array it reads as. */
    Py_INCREF(value);
    if (PyUnicode_Check(value) || PyBytes_Check(value))
        put.variable.array = module_put_text(value);
    else
        put.source = module_put_array(value);
    Py_DECREF(value);
    call_outcome outcome;
    int status = -1;
    engine_call call = {0, 0, convert_array, write_variable, NULL, &put};
    if (put.variable.array != NULL || put.source != NULL)
        status = run_engine_call(s, &call, &outcome);
    else
        session_release(s);
    mxDestroyArray(put.variable.array);
    Py_XDECREF(put.source);
    if (status < 0)
        return NULL;
    int failed = outcome.failed;
    call_outcome_clear(&outcome);
    if (failed)
        return raise_message(MESSAGE_PUT_FAILED);
    Py_RETURN_NONE;
}
