/* tellurix.Session: open, close, with; eval, get, put, call; the mapping forms. Each method
   converts its Python values first, then makes one engine call (run_call: the session held,
   the interpreter lock released, Ctrl-C and the time limit watched), and reads what the call
   left (output, error) before it runs Python code again. */
#include "session_type.h"

#include <string.h>

#include "engine.h"
#include "engine_call.h"
#include "errors.h"
#include "module_state.h"
#include "session_figures.h"
#include "session_table.h"
#include "statement_output.h"
#include "value_conversion.h"

typedef struct {
    PyObject_HEAD
    int handle;      /* 0 once closed */
    int opened;      /* the handle it was opened with, for .handle after close */
} SessionObject;

static tellurix_state *state_of(SessionObject *self)
{
    return state_of_type(Py_TYPE(self));
}

/* The session held for a call (release it with session_release), or NULL with EngineGone
   set when it is closed. */
static session *hold(SessionObject *self, tellurix_state *state)
{
    session *held = self->handle == 0 ? NULL : session_acquire(self->handle);
    if (held == NULL) {
        PyErr_Clear();
        self->handle = 0;
        raise_engine_error(state, 1, "the session is closed", "");
    }
    return held;
}

/* What a failed call said, kept before any Python code runs again. */
typedef struct {
    int failed;
    int gone;
    PyObject *message;
    PyObject *identifier;
} call_outcome;

static PyObject *engine_text(const char *text)
{
    return PyUnicode_DecodeUTF8(text, (Py_ssize_t)strlen(text), "replace");
}

/* fallback: the message when the engine gave none. */
static void record_outcome(call_outcome *outcome, Engine *session, int failed, const char *fallback)
{
    outcome->failed = failed;
    outcome->gone = failed && !engIsAlive(session);
    const char *message = outcome->gone ? "the engine has died" : engLastError(session);
    outcome->message = engine_text(message[0] != '\0' ? message : fallback);
    outcome->identifier = engine_text(outcome->gone ? "" : engLastErrorIdentifier(session));
}

/* Raises what the outcome says (NULL), or gives back result; the outcome is released. */
static PyObject *finish(call_outcome *outcome, tellurix_state *state, PyObject *result)
{
    if (outcome->message == NULL || outcome->identifier == NULL) {
        Py_CLEAR(result);
    } else if (outcome->failed) {
        Py_XDECREF(result);
        result = raise_engine_error(state, outcome->gone, PyUnicode_AsUTF8(outcome->message),
                                    PyUnicode_AsUTF8(outcome->identifier));
    }
    Py_XDECREF(outcome->message);
    Py_XDECREF(outcome->identifier);
    return result;
}

static int py_session_init(SessionObject *self, PyObject *args, PyObject *kwds)
{
    static char *keywords[] = {"start", NULL};
    const char *start = NULL;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|z:Session", keywords, &start))
        return -1;
    if (self->handle != 0) {
        PyErr_SetString(PyExc_RuntimeError, "the session is already open");
        return -1;
    }
    if (session_table_reserve() < 0)
        return -1;
    Engine *engine = engine_open(start);
    if (engine == NULL && PyErr_Occurred())
        return -1; /* Ctrl-C */
    if (engine == NULL) {
        raise_engine_error(state_of(self), 0, "Unable to start MATLAB engine", "");
        return -1;
    }
    /* Another thread may have filled the room while the engine started. */
    if (session_table_reserve() < 0) {
        engClose(engine);
        return -1;
    }
    int handle = session_table_add(engine);
    if (handle < 0)
        return -1;
    self->handle = self->opened = handle;
    return 0;
}

static PyObject *py_session_close(SessionObject *self, PyObject *unused)
{
    (void)unused;
    int handle = self->handle, status = 0;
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
        PyErr_Fetch(&type_, &value, &traceback);
        Py_XDECREF(py_session_close(self, NULL));
        PyErr_Restore(type_, value, traceback);
    }
    type->tp_free((PyObject *)self);
    Py_DECREF(type);
}

static PyObject *py_session_enter(SessionObject *self, PyObject *unused)
{
    (void)unused;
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
    Py_RETURN_FALSE;
}

/* A timeout argument: None or omitted is none (0), else seconds above zero. -1 on error. */
static int parse_timeout(PyObject *given, double *timeout)
{
    *timeout = 0;
    if (given == NULL || given == Py_None)
        return 0;
    *timeout = PyFloat_AsDouble(given);
    if (*timeout == -1.0 && PyErr_Occurred())
        return -1;
    if (!(*timeout > 0)) {
        PyErr_SetString(PyExc_ValueError, "timeout must be a number of seconds above zero");
        return -1;
    }
    return 0;
}

/* Drops what a call that ended in an exception recorded. */
static void drop_outcome(call_outcome *outcome)
{
    Py_CLEAR(outcome->message);
    Py_CLEAR(outcome->identifier);
}

/* What a call does with the engine, run without the interpreter lock; non-zero: it failed. */
typedef int (*engine_step)(Engine *engine, void *context);
/* What it does next with the interpreter lock, the session still held (reading what the
   step left in the memory the session shares with its engine); -1 with an exception set. */
typedef int (*held_step)(void *context);

/* Holds the session and runs step as one engine call: the interpreter lock released, Ctrl-C
   and the time limit watched, and with show_output what the engine prints going to
   sys.stdout as it comes. 0 with the outcome recorded (for finish); -1 with the exception
   the call ended in set: a closed session, KeyboardInterrupt, TimeoutError, or the stream's
   own failure (the interrupt wins over the stream). */
static int run_call(SessionObject *self, tellurix_state *state, double timeout, int show_output,
                    engine_step step, held_step then, void *context, const char *fallback,
                    call_outcome *outcome)
{
    session *held = hold(self, state);
    if (held == NULL)
        return -1;
    engine_call call;
    if (engine_call_begin(&call, held, timeout) < 0) {
        session_release(held);
        return -1;
    }
    Engine *engine = session_engine(held);
    live_output live;
    if (show_output)
        live_output_begin(&live, engine);
    int failed;
    Py_BEGIN_ALLOW_THREADS
    failed = step(engine, context) != 0;
    Py_END_ALLOW_THREADS
    record_outcome(outcome, engine, failed, fallback);
    int broken = then != NULL && then(context) < 0;
    broken = (show_output && live_output_end(&live) < 0) || broken;
    broken = engine_call_end(&call) < 0 || broken;
    session_release(held);
    if (broken)
        drop_outcome(outcome);
    return broken ? -1 : 0;
}

/* A statement fails when the engine says so or when it left an error message. */
static int evaluate(Engine *engine, void *statement)
{
    return engEvalString(engine, statement) != 0 || engLastError(engine)[0] != '\0';
}

static PyObject *py_session_eval(SessionObject *self, PyObject *args, PyObject *kwargs)
{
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
    call_outcome outcome;
    if (run_call(self, state, timeout, 1, evaluate, NULL, (void *)statement,
                 "the statement failed", &outcome) < 0)
        return NULL;
    PyObject *result = finish(&outcome, state, Py_NewRef(Py_None));
    if (result == NULL || !figures)
        return result;
    Py_DECREF(result);
    return session_figures((PyObject *)self, state->picture_type, 1);
}

static PyObject *py_session_figures(SessionObject *self, PyObject *args, PyObject *kwargs)
{
    static char *keywords[] = {"close", NULL};
    int close_them = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|p:figures", keywords, &close_them))
        return NULL;
    return session_figures((PyObject *)self, state_of(self)->picture_type, close_them);
}

/* A name argument: str, else TypeError; one with a NUL in it, which would cut it short,
   ValueError. */
static const char *name_of(PyObject *name)
{
    if (!PyUnicode_Check(name)) {
        PyErr_Format(PyExc_TypeError, "variable names are str, not '%.200s'", Py_TYPE(name)->tp_name);
        return NULL;
    }
    return text_without_nul(name);
}

typedef struct {
    const char *name;
    mxArray *array;         /* what get read, or what put writes */
    PyArrayObject *native;  /* put: a native matrix copied once the session is held */
    tellurix_state *state;
    PyObject *value;        /* get: what the array became */
} variable_transfer;

static int read_variable(Engine *engine, void *context)
{
    variable_transfer *transfer = context;
    transfer->array = engGetVariableInSharedMemory(engine, transfer->name);
    return transfer->array == NULL;
}

/* The array read may lie in the memory the session shares with its engine: it becomes a
   Python value before any other call can reuse that memory. */
static int convert_read_variable(void *context)
{
    variable_transfer *transfer = context;
    if (transfer->array == NULL)
        return 0;
    transfer->value = mx_to_python(transfer->array, transfer->state);
    mxDestroyArray(transfer->array);
    transfer->array = NULL;
    return transfer->value == NULL ? -1 : 0;
}

static int write_variable(Engine *engine, void *context)
{
    variable_transfer *transfer = context;
    if (transfer->native != NULL)
        transfer->array = native_matrix_to_mx(transfer->native, engine);
    return transfer->array == NULL || engPutVariable(engine, transfer->name, transfer->array) != 0;
}

static PyObject *get_value(SessionObject *self, PyObject *name)
{
    tellurix_state *state = state_of(self);
    variable_transfer transfer = {name_of(name), NULL, NULL, state, NULL};
    if (transfer.name == NULL)
        return NULL;
    call_outcome outcome;
    int broken = run_call(self, state, 0, 0, read_variable, convert_read_variable, &transfer,
                          "the value could not be read", &outcome) < 0;
    if (broken) {
        Py_XDECREF(transfer.value); /* read just before a Ctrl-C */
        return NULL;
    }
    if (transfer.value == NULL && !outcome.gone &&
        PyUnicode_CompareWithASCIIString(outcome.identifier, "Octave:undefined-function") == 0) {
        drop_outcome(&outcome);
        PyErr_SetObject(PyExc_KeyError, name);
        return NULL;
    }
    return finish(&outcome, state, transfer.value);
}

static int put_value(SessionObject *self, PyObject *name, PyObject *value)
{
    tellurix_state *state = state_of(self);
    variable_transfer transfer = {name_of(name), NULL, NULL, state, NULL};
    if (transfer.name == NULL)
        return -1;
    /* A plain float64 or complex128 matrix is copied once the session is held, straight into
       the memory it shares with its engine; anything else is converted now. */
    if (is_native_matrix(value)) {
        if (native_matrix_fits((PyArrayObject *)value) < 0)
            return -1;
        transfer.native = (PyArrayObject *)Py_NewRef(value);
    }
    else if ((transfer.array = python_to_mx(value, state)) == NULL)
        return -1;
    call_outcome outcome;
    PyObject *done = run_call(self, state, 0, 0, write_variable, NULL, &transfer,
                              "the value could not be written", &outcome) < 0
                         ? NULL
                         : finish(&outcome, state, Py_NewRef(Py_None));
    mxDestroyArray(transfer.array);
    Py_XDECREF(transfer.native);
    Py_XDECREF(done);
    return done == NULL ? -1 : 0;
}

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
    return engCallFunction(engine, call->function, call->nargout, call->nargin,
                           (const mxArray *const *)call->arguments, call->results) != 0;
}

/* Calls function with the given arrays; its results, or NULL with the engine's error set. */
static PyObject *call_engine(SessionObject *self, tellurix_state *state, const char *function,
                             mxArray **arguments, int nargin, int nargout, double timeout)
{
    function_call call = {function, arguments, nargin, NULL, nargout};
    call.results = PyMem_Calloc(nargout > 0 ? (size_t)nargout : 1, sizeof *call.results);
    if (call.results == NULL)
        return PyErr_NoMemory();
    call_outcome outcome;
    int broken = run_call(self, state, timeout, 1, call_function, NULL, &call,
                          "the call failed", &outcome) < 0;
    int failed = broken || outcome.failed;
    PyObject *values = failed ? Py_NewRef(Py_None) : PyTuple_New(nargout);
    for (int i = 0; i < nargout; ++i) {
        if (!failed && values != NULL) {
            PyObject *value = mx_to_python(call.results[i], state);
            if (value == NULL)
                Py_CLEAR(values);
            else
                PyTuple_SET_ITEM(values, i, value);
        }
        mxDestroyArray(call.results[i]); /* results that came before a Ctrl-C too */
    }
    PyMem_Free(call.results);
    if (broken) {
        Py_XDECREF(values);
        return NULL;
    }
    return finish(&outcome, state, values);
}

static PyObject *py_session_call(SessionObject *self, PyObject *args, PyObject *kwds)
{
    Py_ssize_t count = PyTuple_GET_SIZE(args);
    if (count < 1 || !PyUnicode_Check(PyTuple_GET_ITEM(args, 0))) {
        PyErr_SetString(PyExc_TypeError, "call() needs the function's name as a str first");
        return NULL;
    }
    int nargout = 1;
    double timeout = 0;
    if (kwds != NULL && PyDict_GET_SIZE(kwds) > 0) {
        PyObject *given = PyDict_GetItemString(kwds, "nargout");
        PyObject *timeout_given = PyDict_GetItemString(kwds, "timeout");
        if (PyDict_GET_SIZE(kwds) != (given != NULL) + (timeout_given != NULL)) {
            PyErr_SetString(PyExc_TypeError,
                            "call() takes only the keyword arguments nargout and timeout");
            return NULL;
        }
        if (given != NULL) {
            nargout = _PyLong_AsInt(given);
            if (nargout == -1 && PyErr_Occurred())
                return NULL;
            if (nargout < 0) {
                PyErr_SetString(PyExc_ValueError, "nargout must not be negative");
                return NULL;
            }
        }
        if (parse_timeout(timeout_given, &timeout) < 0)
            return NULL;
    }
    const char *function = text_without_nul(PyTuple_GET_ITEM(args, 0));
    if (function == NULL)
        return NULL;
    tellurix_state *state = state_of(self);
    int nargin = (int)(count - 1);
    mxArray **arguments = PyMem_Calloc(nargin > 0 ? (size_t)nargin : 1, sizeof *arguments);
    if (arguments == NULL)
        return PyErr_NoMemory();
    int converted = 0;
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
    mxArray *arguments[2] = {mxCreateString(name), mxCreateString("var")};
    PyObject *found = arguments[0] && arguments[1]
                          ? call_engine(self, state, "exist", arguments, 2, 1, 0)
                          : PyErr_NoMemory();
    mxDestroyArray(arguments[0]);
    mxDestroyArray(arguments[1]);
    if (found == NULL)
        return -1;
    double answer = PyFloat_AsDouble(PyTuple_GET_ITEM(found, 0));
    Py_DECREF(found);
    if (answer == -1.0 && PyErr_Occurred())
        return -1;
    return answer == 1.0;
}

static int py_session_contains(SessionObject *self, PyObject *name)
{
    if (!PyUnicode_Check(name))
        return 0;
    const char *text = PyUnicode_AsUTF8(name);
    tellurix_state *state = state_of(self);
    if (text == NULL)
        return -1;
    if (self->handle == 0) {
        raise_engine_error(state, 1, "the session is closed", "");
        return -1;
    }
    /* A name that is no identifier names no variable. */
    PyObject *check = PyObject_CallMethod(name, "isidentifier", NULL);
    int plausible = check != NULL && PyObject_IsTrue(check) && strlen(text) <= 63;
    Py_XDECREF(check);
    if (check == NULL)
        return -1;
    return plausible ? has_variable(self, state, text) : 0;
}

static int delete_value(SessionObject *self, PyObject *name)
{
    int present = py_session_contains(self, name);
    if (present <= 0) {
        if (present == 0)
            PyErr_SetObject(PyExc_KeyError, name);
        return -1;
    }
    tellurix_state *state = state_of(self);
    mxArray *argument = mxCreateString(PyUnicode_AsUTF8(name));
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
    if (!PyArg_ParseTuple(args, "UO:put", &name, &value))
        return NULL;
    if (put_value(self, name, value) < 0)
        return NULL;
    Py_RETURN_NONE;
}

static int py_session_assign(SessionObject *self, PyObject *name, PyObject *value)
{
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
    session *held = self->handle == 0 ? NULL : session_acquire(self->handle);
    PyErr_Clear();
    int alive = held != NULL && engIsAlive(session_engine(held));
    if (held != NULL)
        session_release(held);
    return PyBool_FromLong(alive);
}

static PyObject *py_session_repr(SessionObject *self)
{
    return PyUnicode_FromFormat("<tellurix.Session handle=%d%s>", self->opened,
                                self->handle == 0 ? " closed" : "");
}

PyDoc_STRVAR(py_session_doc,
"Session(start=None)\n--\n\n"
"An engine session, started as open(start) starts one. Values of every class go both ways:\n"
"s.put(name, value), s.get(name), s[name], s[name] = value, del s[name], name in s;\n"
"s.call(function, *args, nargout=1) calls a function without touching the workspace;\n"
"s.eval(text) runs statements, printing to sys.stdout. A failure raises EngineError\n"
"(.message, .identifier); a dead engine EngineGone. Use it in a with block, or close() it.");
PyDoc_STRVAR(close_doc, "close()\n--\n\nEnds the session; closing again does nothing.");
PyDoc_STRVAR(eval_doc,
"eval(text, *, timeout=None, figures=False)\n--\n\n"
"Runs statement text; what it prints goes to sys.stdout as it is printed. After timeout\n"
"seconds the statement is interrupted and TimeoutError raised; the session stays. With\n"
"figures=True, returns figures(close=True) after it: the pictures a notebook cell shows.");
PyDoc_STRVAR(figures_doc,
"figures(close=True)\n--\n\n"
"Every open figure as a tellurix.Picture (PNG bytes), lowest figure number first;\n"
"with close=True the figures are then closed in the engine.");
PyDoc_STRVAR(get_doc, "get(name)\n--\n\nThe workspace variable name; KeyError when there is none.");
PyDoc_STRVAR(put_doc, "put(name, value)\n--\n\nSets the workspace variable name to value.");
PyDoc_STRVAR(call_doc,
"call(function, *args, nargout=1, timeout=None)\n--\n\n"
"Calls function with args. Returns its result, a tuple of nargout results, or None for\n"
"nargout=0. After timeout seconds the call is interrupted and TimeoutError raised.");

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

PyType_Spec session_type_spec = {
    "tellurix.Session",
    sizeof(SessionObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    py_session_slots,
};
