/* tellurix.Session: open, close, with; eval, get, put, call; the mapping forms. Each method
   converts its Python values first, then makes one engine call through the call runner, and
   raises what the engine said of it. */
#include "session_type.h"

#include <math.h>
#include <string.h>

#include "engine_facts.h"
#include "call_runner.h"
#include "engine.h"
#include "python_text.h"
#include "messages.h"
#include "module_state.h"
#include "session_figures.h"
#include "session_table.h"
#include "value_conversion.h"
#include "variable_transfer.h"

/* One Python object per opened session; the engine is reached through the integer handle into the
   session table. */
typedef struct {
    PyObject_HEAD
    int handle;      /* 0 once closed */
    int opened;      /* the handle it was opened with, for .handle after close */
} SessionObject;

/* Module state is reached through the instance's type, so each method finds its own module's
   exceptions and Picture type. */
static tellurix_state *state_of(SessionObject *self)
{
    return state_of_type(Py_TYPE(self));
}

/* The session held for a call (release it with session_release), or NULL with EngineGone
   set when it is closed. */
static session *hold(SessionObject *self, tellurix_state *state)
{
    /* A zeroed handle never reaches the table; a handle already ended by the module's close() also
       fails to be acquired. */
    session *held = self->handle == 0 ? NULL : session_acquire(self->handle);
    if (held == NULL) {
        /* The table's own error is dropped so that every closed case raises the same
           closed-session error, and zeroing the handle makes later calls skip the lookup. */
        PyErr_Clear();
        self->handle = 0;
        raise_engine_message(state, 1, MESSAGE_SESSION_CLOSED);
    }
    return held;
}

/* Raises what the outcome of a failed call says (fallback when the engine gave no message),
   or gives back result; the outcome is released. */
static PyObject *finish(call_outcome *outcome, tellurix_state *state, PyObject *result,
                        message_id fallback)
{
    if (outcome->failed) {
        /* The result is dropped on failure, so the caller gets NULL with only the engine's error
           set. */
        Py_CLEAR(result);
        /* Only an empty message text is swapped for the fallback; a NULL message goes on to
           raise_engine_error as NULL. */
        PyObject *message = outcome->message == NULL || PyUnicode_GET_LENGTH(outcome->message) > 0
                                ? Py_XNewRef(outcome->message)
                                : message_string(fallback);
        raise_engine_error(state, outcome->gone, message, outcome->identifier);
        Py_XDECREF(message);
    }
    /* The outcome is cleared on both paths, so callers never clear it after finish. */
    call_outcome_clear(outcome);
    return result;
}

static int py_session_init(SessionObject *self, PyObject *args, PyObject *kwds)
{
    static char *keywords[] = {"start", NULL};
    const char *start = NULL;
    /* "z" turns None into NULL, so Session() and Session(None) both start through
       open_session(NULL). */
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|z:Session", keywords, &start))
        return -1;
    /* A second __init__ on an open object is refused, so one object never holds two handles. */
    if (self->handle != 0) {
        raise_message(MESSAGE_ALREADY_OPEN);
        return -1;
    }
    int handle = open_session(start);
    /* 0 is a failed start with no exception yet; below 0, open_session's own error is left to
       propagate. */
    if (handle == 0)
        raise_engine_message(state_of(self), 0, MESSAGE_START_FAILED);
    if (handle <= 0)
        return -1;
    /* opened keeps the number for .handle and repr after close zeroes handle. */
    self->handle = self->opened = handle;
    return 0;
}

static PyObject *py_session_close(SessionObject *self, PyObject *unused)
{
    (void)unused;
    int handle = self->handle, status = 0;
    /* Zeroed before closing, so a second close(), or dealloc after close(), does nothing. */
    self->handle = 0;
    if (handle != 0 && session_close(handle, &status) < 0)
        PyErr_Clear(); /* a handle closed through the module function: already gone */
    Py_RETURN_NONE;
}

static void py_session_dealloc(SessionObject *self)
{
    PyTypeObject *type = Py_TYPE(self);
    if (self->handle != 0) {
        PyObject *type_, *value, *traceback;
        /* Dealloc can run while an exception is pending, and close clears errors, so the pending
           one is saved and put back. */
        PyErr_Fetch(&type_, &value, &traceback);
        Py_XDECREF(py_session_close(self, NULL));
        PyErr_Restore(type_, value, traceback);
    }
    type->tp_free((PyObject *)self);
    /* The heap type's reference held by the instance is dropped after the memory is freed. */
    Py_DECREF(type);
}

static PyObject *py_session_enter(SessionObject *self, PyObject *unused)
{
    (void)unused;
    /* Holding and at once releasing only proves the session is open; a closed one raises
       EngineGone when the with block is entered. */
    session *held = hold(self, state_of(self));
    if (held == NULL)
        return NULL;
    session_release(held);
    return Py_NewRef(self);
}

static PyObject *py_session_exit(SessionObject *self, PyObject *args)
{
    (void)args;
    Py_XDECREF(py_session_close(self, NULL));
    /* False lets any exception from the with block propagate after the session is closed. */
    Py_RETURN_FALSE;
}

/* A timeout argument: None or omitted is none (0), else seconds above zero. -1 on error. */
static int parse_timeout(PyObject *given, double *timeout)
{
    *timeout = 0;
    /* An omitted keyword arrives as NULL and an explicit None as Py_None; both mean no limit. */
    if (given == NULL || given == Py_None)
        return 0;
    *timeout = PyFloat_AsDouble(given);
    if (*timeout == -1.0 && PyErr_Occurred())
        return -1;
    /* Written as a negated comparison so that 0, -2 and NaN are all rejected, because NaN > 0 is
       false. */
    if (!(*timeout > 0)) {
        raise_message(MESSAGE_TIMEOUT_NOT_POSITIVE);
        return -1;
    }
    return 0;
}

/* Runs call on the session through the call runner; -1 with an exception set, a closed
   session's EngineGone among them. */
static int run_call(SessionObject *self, tellurix_state *state, const engine_call *call,
                    call_outcome *outcome)
{
    session *held = hold(self, state);
    return held == NULL ? -1 : run_engine_call(held, call, outcome);
}

/* A statement fails when the engine says so or when it left an error message. */
static int evaluate(Engine *engine, void *statement)
{
    /* A statement that returns 0 from engEvalString but leaves error text still counts as failed. */
    return engEvalString(engine, statement) != 0 || engLastError(engine)[0] != '\0';
}

static PyObject *py_session_eval(SessionObject *self, PyObject *args, PyObject *kwargs)
{
    /* The empty keyword name makes the statement positional-only; "$" makes timeout and figures
       keyword-only, and "p" turns any truth value into 0 or 1. */
    static char *keywords[] = {"", "timeout", "figures", NULL};
    const char *statement;
    PyObject *timeout_given = NULL;
    double timeout;
    int figures = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s|$Op:eval", keywords, &statement,
                                     &timeout_given, &figures) ||
        parse_timeout(timeout_given, &timeout) < 0)
        return NULL;
    tellurix_state *state = state_of(self);
    /* The deadline is fixed before the statement runs, so the drawing gets only what is left; with
       no timeout it is never read. */
    double deadline = monotonic_seconds() + timeout;
    engine_call call = {timeout, 1, NULL, evaluate, NULL, (void *)statement};
    call_outcome outcome;
    if (run_call(self, state, &call, &outcome) < 0)
        return NULL;
    /* On failure finish drops this None and returns NULL. */
    PyObject *result = finish(&outcome, state, Py_NewRef(Py_None), MESSAGE_STATEMENT_FAILED);
    if (result == NULL || !figures)
        return result;
    Py_DECREF(result);
    /* The drawing counts against the statement's time limit. */
    PyObject *left = timeout > 0 ? PyFloat_FromDouble(fmax(deadline - monotonic_seconds(), 1e-3))
                                 : Py_NewRef(Py_None);
    /* self is passed as an object, so the figures go through its call() method, a subclass's
       override included. */
    result = left == NULL ? NULL : session_figures((PyObject *)self, state->picture_type, 1, left);
    Py_XDECREF(left);
    return result;
}

static PyObject *py_session_figures(SessionObject *self, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"close", "timeout", NULL};
    int close_them = 1;
    PyObject *timeout_given = Py_None;
    double timeout;
    /* The parse only validates here; the original object goes on to call(), which parses it again. */
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|p$O:figures", keywords, &close_them,
                                     &timeout_given) ||
        parse_timeout(timeout_given, &timeout) < 0)
        return NULL;
    return session_figures((PyObject *)self, state_of(self)->picture_type, close_them,
                           timeout_given);
}

/* A name argument: str, else TypeError; one with a NUL in it, which would cut it short,
   ValueError. */
static const char *name_of(PyObject *name)
{
    if (!PyUnicode_Check(name)) {
        raise_message(MESSAGE_VARIABLE_NAME_NOT_STR, Py_TYPE(name)->tp_name);
        return NULL;
    }
    return text_without_nul(name);
}

/* What get gives for an engine array: Session keeps every class. */
static PyObject *session_value(const mxArray *array, void *state)
{
    return mx_to_python(array, state);
}

static PyObject *get_value(SessionObject *self, PyObject *name)
{
    tellurix_state *state = state_of(self);
    /* name_of runs in the initializer, and its NULL result is checked right after. */
    variable_transfer transfer = {name_of(name), NULL, NULL, session_value, state, NULL};
    if (transfer.name == NULL)
        return NULL;
    engine_call call = {0, 0, NULL, read_variable, convert_read_variable, &transfer};
    call_outcome outcome;
    if (run_call(self, state, &call, &outcome) < 0) {
        Py_XDECREF(transfer.value); /* read just before a Ctrl-C */
        return NULL;
    }
    /* Only a live engine's undefined-variable identifier becomes KeyError; every other failure is
       raised through finish. */
    if (transfer.value == NULL && !outcome.gone &&
        PyUnicode_CompareWithASCIIString(outcome.identifier, TELLURIX_ID_UNDEFINED) == 0) {
        call_outcome_clear(&outcome);
        PyErr_SetObject(PyExc_KeyError, name);
        return NULL;
    }
    return finish(&outcome, state, transfer.value, MESSAGE_VALUE_UNREAD);
}

static int put_value(SessionObject *self, PyObject *name, PyObject *value)
{
    tellurix_state *state = state_of(self);
    variable_transfer transfer = {name_of(name), NULL, NULL, NULL, NULL, NULL};
    if (transfer.name == NULL)
        return -1;
    /* A plain float64 or complex128 matrix is copied once the session is held, straight into
       the memory it shares with its engine; anything else is converted now. */
    if (is_native_matrix(value)) {
        /* Checked before the session is held, so an array that fails the check never reaches the
           engine. */
        if (native_matrix_fits((PyArrayObject *)value) < 0)
            return -1;
        /* The array gets its own reference, released after the call. */
        transfer.native = (PyArrayObject *)Py_NewRef(value);
    }
    else if ((transfer.array = python_to_mx(value, state)) == NULL)
        return -1;
    engine_call call = {0, 0, NULL, write_variable, NULL, &transfer};
    call_outcome outcome;
    /* Either way the code goes on to the cleanup below, so the converted array and the reference
       are released whether or not the call ran. */
    PyObject *done = run_call(self, state, &call, &outcome) < 0
                         ? NULL
                         : finish(&outcome, state, Py_NewRef(Py_None),
                                  MESSAGE_VALUE_UNWRITTEN);
    mxDestroyArray(transfer.array);
    Py_XDECREF(transfer.native);
    Py_XDECREF(done);
    return done == NULL ? -1 : 0;
}

/* The argument and result arrays belong to call_engine's caller and to call_engine itself; the
   engine only fills results. */
typedef struct {
    const char *function;
    mxArray **arguments;
    int nargin;
    mxArray **results;
    int nargout;
} function_call;

static int call_function(Engine *engine, void *context)
{
    function_call *call = context;
    /* Any nonzero return from the engine becomes 1, a failure. */
    return engCallFunction(engine, call->function, call->nargout, call->nargin,
                           (const mxArray *const *)call->arguments, call->results) != 0;
}

/* Calls function with the given arrays; its results, or NULL with the engine's error set. */
static PyObject *call_engine(SessionObject *self, tellurix_state *state, const char *function,
                             mxArray **arguments, int nargin, int nargout, double timeout)
{
    function_call called = {function, arguments, nargin, NULL, nargout};
    /* At least one slot, so nargout 0 still gets a buffer; the zeroing leaves slots the engine
       never filled as NULL. */
    called.results = PyMem_Calloc(nargout > 0 ? (size_t)nargout : 1, sizeof *called.results);
    if (called.results == NULL)
        return PyErr_NoMemory();
    engine_call call = {timeout, 1, NULL, call_function, NULL, &called};
    call_outcome outcome;
    int broken = run_call(self, state, &call, &outcome) < 0;
    int failed = broken || outcome.failed;
    /* On failure a placeholder None stands in, which finish then drops. */
    PyObject *values = failed ? Py_NewRef(Py_None) : PyTuple_New(nargout);
    for (int i = 0; i < nargout; ++i) {
        /* After a conversion fails, values is NULL and converting stops, but the loop still
           destroys every result. */
        if (!failed && values != NULL) {
            PyObject *value = mx_to_python(called.results[i], state);
            if (value == NULL)
                Py_CLEAR(values);
            else
                PyTuple_SET_ITEM(values, i, value);
        }
        mxDestroyArray(called.results[i]); /* results that came before a Ctrl-C too */
    }
    PyMem_Free(called.results);
    /* run_call has already raised and the outcome was never filled, so finish is skipped. */
    if (broken) {
        Py_XDECREF(values);
        return NULL;
    }
    return finish(&outcome, state, values, MESSAGE_CALL_FAILED);
}

static PyObject *py_session_call(SessionObject *self, PyObject *args, PyObject *kwds)
{
    Py_ssize_t count = PyTuple_GET_SIZE(args);
    /* Checked by hand because the positional count varies. */
    if (count < 1 || !PyUnicode_Check(PyTuple_GET_ITEM(args, 0)))
        return raise_message(MESSAGE_CALL_NEEDS_NAME);
    /* The function and its arguments are positional, any number of them; the keywords are
       parsed as every other entry parses its arguments. */
    static char *keywords[] = {"nargout", "timeout", NULL};
    int nargout = 1;
    PyObject *timeout_given = NULL;
    double timeout = 0;
    /* An empty tuple lets the parser see only the keywords. */
    PyObject *no_positionals = PyTuple_New(0);
    int parsed = no_positionals != NULL &&
                 PyArg_ParseTupleAndKeywords(no_positionals, kwds, "|$iO:call", keywords,
                                             &nargout, &timeout_given);
    Py_XDECREF(no_positionals);
    /* The parser names an unknown keyword; ours says which there are. */
    if (!parsed && PyErr_ExceptionMatches(PyExc_TypeError) && kwds != NULL &&
        PyDict_GET_SIZE(kwds) > (PyDict_GetItemString(kwds, "nargout") != NULL) +
                                    (PyDict_GetItemString(kwds, "timeout") != NULL))
        return raise_message(MESSAGE_CALL_KEYWORDS);
    if (!parsed || parse_timeout(timeout_given, &timeout) < 0)
        return NULL;
    if (nargout < 0)
        return raise_message(MESSAGE_NARGOUT_NEGATIVE);
    /* Before anything is allocated for the results, or sent. */
    if (nargout > ENG_MAX_CALL_VALUES)
        return raise_message(MESSAGE_NARGOUT_BEYOND_LIMIT);
    const char *function = text_without_nul(PyTuple_GET_ITEM(args, 0));
    if (function == NULL)
        return NULL;
    tellurix_state *state = state_of(self);
    /* Argument count is checked before anything is allocated or converted. */
    if (count - 1 > ENG_MAX_CALL_VALUES)
        return raise_message(MESSAGE_ARGUMENTS_BEYOND_LIMIT);
    int nargin = (int)(count - 1);
    mxArray **arguments = PyMem_Calloc(nargin > 0 ? (size_t)nargin : 1, sizeof *arguments);
    if (arguments == NULL)
        return PyErr_NoMemory();
    int converted = 0;
    /* Conversion stops at the first failure, with its error set; converted counts the arrays to
       destroy. */
    while (converted < nargin &&
           (arguments[converted] = python_to_mx(PyTuple_GET_ITEM(args, converted + 1), state)) != NULL)
        ++converted;
    PyObject *results = converted == nargin
                            ? call_engine(self, state, function, arguments, nargin, nargout,
                                          timeout)
                            : NULL;
    for (int i = 0; i < converted; ++i)
        mxDestroyArray(arguments[i]);
    PyMem_Free(arguments);
    if (results == NULL || results == Py_None)
        return results;
    /* nargout 0 gives None and 1 gives the bare value; from 2 on, the tuple is returned, e.g. (a,
       b). */
    if (nargout == 0) {
        Py_DECREF(results);
        Py_RETURN_NONE;
    }
    if (nargout == 1) {
        PyObject *first = Py_NewRef(PyTuple_GET_ITEM(results, 0));
        Py_DECREF(results);
        return first;
    }
    return results;
}

/* exist(name, 'var') == 1, through a call so the name never becomes statement text. */
static int has_variable(SessionObject *self, tellurix_state *state, const char *name)
{
    /* Name and option travel as char arrays, so the name is never parsed as engine code. */
    mxArray *arguments[2] = {mxCreateString(name), mxCreateString("var")};
    PyObject *found = arguments[0] && arguments[1]
                          ? call_engine(self, state, "exist", arguments, 2, 1, 0)
                          : PyErr_NoMemory();
    mxDestroyArray(arguments[0]);
    mxDestroyArray(arguments[1]);
    if (found == NULL)
        return -1;
    /* exist's single result arrives as a number; only exactly 1.0 counts as a variable. */
    double answer = PyFloat_AsDouble(PyTuple_GET_ITEM(found, 0));
    Py_DECREF(found);
    if (answer == -1.0 && PyErr_Occurred())
        return -1;
    return answer == 1.0;
}

static int py_session_contains(SessionObject *self, PyObject *name)
{
    /* A non-str key is simply absent, so `5 in s` is False, not TypeError. */
    if (!PyUnicode_Check(name))
        return 0;
    /* Fails for text UTF-8 cannot encode, such as a lone surrogate. */
    const char *text = PyUnicode_AsUTF8(name);
    tellurix_state *state = state_of(self);
    if (text == NULL)
        return -1;
    /* A closed session raises even for a name that would not be checked. */
    if (self->handle == 0) {
        raise_engine_message(state, 1, MESSAGE_SESSION_CLOSED);
        return -1;
    }
    /* A name that is no identifier names no variable. */
    PyObject *check = PyObject_CallMethod(name, "isidentifier", NULL);
    /* Names such as "1a" or "x y", or ones longer than the limit, are answered False without
       asking the engine. */
    int plausible = check != NULL && PyObject_IsTrue(check) && strlen(text) <= TELLURIX_MAX_NAME_LENGTH;
    Py_XDECREF(check);
    if (check == NULL)
        return -1;
    return plausible ? has_variable(self, state, text) : 0;
}

static int delete_value(SessionObject *self, PyObject *name)
{
    /* -1 passes the error on, 0 becomes KeyError, and 1 goes on to clear. */
    int present = py_session_contains(self, name);
    if (present <= 0) {
        if (present == 0)
            PyErr_SetObject(PyExc_KeyError, name);
        return -1;
    }
    tellurix_state *state = state_of(self);
    mxArray *argument = mxCreateString(PyUnicode_AsUTF8(name));
    /* clear is called with nargout 0, so success returns an empty tuple. */
    PyObject *done = argument ? call_engine(self, state, "clear", &argument, 1, 0, 0) : PyErr_NoMemory();
    mxDestroyArray(argument);
    Py_XDECREF(done);
    return done == NULL ? -1 : 0;
}

static PyObject *py_session_get(SessionObject *self, PyObject *name)
{
    return get_value(self, name);
}

static PyObject *py_session_put(SessionObject *self, PyObject *args)
{
    PyObject *name, *value;
    /* "U" demands a str name before put_value checks it again. */
    if (!PyArg_ParseTuple(args, "UO:put", &name, &value))
        return NULL;
    if (put_value(self, name, value) < 0)
        return NULL;
    Py_RETURN_NONE;
}

static int py_session_assign(SessionObject *self, PyObject *name, PyObject *value)
{
    /* A NULL value is `del s[name]`. */
    return value == NULL ? delete_value(self, name) : put_value(self, name, value);
}

static PyObject *py_session_handle(SessionObject *self, void *closure)
{
    (void)closure;
    return PyLong_FromLong(self->opened);
}

static PyObject *py_session_alive(SessionObject *self, void *closure)
{
    (void)closure;
    /* Never raises: a failed acquisition's error is cleared and reads as False, as does a zeroed
       handle. */
    session *held = self->handle == 0 ? NULL : session_acquire(self->handle);
    PyErr_Clear();
    /* The session is held only for the engIsAlive check. */
    int alive = held != NULL && engIsAlive(session_engine(held));
    if (held != NULL)
        session_release(held);
    return PyBool_FromLong(alive);
}

static PyObject *py_session_repr(SessionObject *self)
{
    /* For example <tellurix.Session handle=3 closed>. */
    return PyUnicode_FromFormat("<tellurix.Session handle=%d%s>", self->opened,
                                self->handle == 0 ? " closed" : "");
}

PyDoc_STRVAR(py_session_doc,
"Session(start=None)\n--\n\n"
"An engine session, started as open(start) starts one. Values of every class go both ways:\n"
"s.put(name, value), s.get(name), s[name], s[name] = value, del s[name], name in s;\n"
"s.call(function, arg, ..., nargout=1) calls a function without touching the workspace;\n"
"s.eval(text) runs statements, printing to sys.stdout. A failure raises EngineError\n"
"(.message, .identifier); a dead engine EngineGone. Use it in a with block, or close() it.");
PyDoc_STRVAR(close_doc, "close()\n--\n\nEnds the session; closing again does nothing.");
PyDoc_STRVAR(eval_doc,
"eval(text, *, timeout=None, figures=False)\n--\n\n"
"Runs statement text; what it prints goes to sys.stdout as it is printed. After timeout\n"
"seconds the statement is interrupted and TimeoutError raised; the session stays. With\n"
"figures=True, returns figures(close=True) after it: the pictures a notebook cell shows;\n"
"the timeout then covers the drawing too.");
PyDoc_STRVAR(figures_doc,
"figures(close=True, *, timeout=None)\n--\n\n"
"Every open figure as a tellurix.Picture (PNG bytes), lowest figure number first;\n"
"with close=True the figures are then closed in the engine. After timeout seconds the\n"
"drawing is interrupted and TimeoutError raised.");
PyDoc_STRVAR(get_doc, "get(name)\n--\n\nThe workspace variable name; KeyError when there is none.");
PyDoc_STRVAR(put_doc, "put(name, value)\n--\n\nSets the workspace variable name to value.");
PyDoc_STRVAR(call_doc,
"call(function, *args, nargout=1, timeout=None)\n--\n\n"
"Calls function with args. Returns its result, a tuple of nargout results, or None for\n"
"nargout=0. After timeout seconds the call is interrupted and TimeoutError raised.");

/* Keyword-taking methods are cast through void (*)(void) to the PyCFunction type the table stores. */
static PyMethodDef py_session_methods[] = {
    {"close", (PyCFunction)py_session_close, METH_NOARGS, close_doc},
    {"eval", (PyCFunction)(void (*)(void))py_session_eval, METH_VARARGS | METH_KEYWORDS, eval_doc},
    {"figures", (PyCFunction)(void (*)(void))py_session_figures, METH_VARARGS | METH_KEYWORDS,
     figures_doc},
    {"get", (PyCFunction)py_session_get, METH_O, get_doc},
    {"put", (PyCFunction)py_session_put, METH_VARARGS, put_doc},
    {"call", (PyCFunction)(void (*)(void))py_session_call, METH_VARARGS | METH_KEYWORDS, call_doc},
    {"__enter__", (PyCFunction)py_session_enter, METH_NOARGS, NULL},
    {"__exit__", (PyCFunction)py_session_exit, METH_VARARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef py_session_getset[] = {
    {"handle", (getter)py_session_handle, NULL, "The handle the module's functions accept.", NULL},
    {"alive", (getter)py_session_alive, NULL, "True while the session is open and its engine runs.",
     NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

/* PyType_GenericNew returns a zeroed object, so handle is 0 until init succeeds and a failed init
   deallocates without closing anything. */
static PyType_Slot py_session_slots[] = {
    {Py_tp_doc, (void *)py_session_doc},
    {Py_tp_new, PyType_GenericNew},
    {Py_tp_init, py_session_init},
    {Py_tp_dealloc, py_session_dealloc},
    {Py_tp_repr, py_session_repr},
    {Py_tp_methods, py_session_methods},
    {Py_tp_getset, py_session_getset},
    {Py_mp_subscript, py_session_get},
    {Py_mp_ass_subscript, py_session_assign},
    {Py_sq_contains, py_session_contains},
    {0, NULL},
};

/* Positional fields: name, basicsize, itemsize 0, flags and slots; BASETYPE allows subclasses, and
   no GC flag is set since the object holds no Python references. */
PyType_Spec session_type_spec = {
    "tellurix.Session",
    sizeof(SessionObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    py_session_slots,
};
