/* The tellurix module: method table, doc strings, and import, which also loads NumPy's
   C API table (without NumPy the import fails with NumPy's own error). */
#define TELLURIX_OWNS_ARRAY_API
#include "numpy_api.h"

#include "call_runner.h"
#include "spare_engines.h"
#include "module_functions.h"
#include "module_state.h"

/* PyDoc_STRVAR makes each text a static char array, which becomes empty when Python is built
   without doc strings. */
PyDoc_STRVAR(open_doc,
"handle open([str]) : Opens a MATLAB engine session\n\nThis function returns a handle to a new MATLAB engine session.\nThe optional 'str' parameter determines how MATLAB is started.\nIf empty or not specified, the session is started by executing\nthe simple command 'matlab'. Other options include specifying\na host name or a verbatim string to use to invoke the MATLAB\nprogram. See the engOpen() documentation in the MATLAB API\nreference for more information.\n");

PyDoc_STRVAR(close_doc,
"void close(handle) : Closes MATLAB session\n\nThis function closes the MATLAB session whose handle was returned\nby a previous call to open().\n");

PyDoc_STRVAR(eval_doc,
"void eval(handle, string) : Evaluates string in MATLAB session\n\nThis function evaluates the given string in the MATLAB session\nassociated with the handle. The handle is returned from a previous\ncall to open().\n\nNote that this routine always succeeds without any exceptions unless\nthe handle is invalid, EVEN IF THE STRING EVALUATION FAILED IN THE\nMATLAB WORKSPACE!\n");

PyDoc_STRVAR(get_doc,
"array get(handle, name) : Gets a matrix from the MATLAB session\n\nThis function extracts the matrix with the given name from a MATLAB\nsession associated with the handle. The handle is the return value from\na previous call to open(). The name parameter must be a string describing\nthe name of a matrix in the MATLAB workspace. On Win32 platforms,\nonly double-precision floating point arrays (real or complex) are supported.\n1-D character strings are supported on UNIX platforms.\n\nOnly 1-dimensional and 2-dimensional arrays are currently supported. Cell\narrays, structure arrays, etc. are not yet supported.\n\nThe return value is a NumPy array with the same shape and elements as the\nMATLAB array.\n");

PyDoc_STRVAR(put_doc,
"void put(handle, name, array) : Places a matrix into the MATLAB session\n\nThis function places the given array into a MATLAB workspace under the\nname given with the 'name' parameter (which must be a string). The handle\nis a value previously obtained from a call to open().\n\nThe 'array' parameter must be either a NumPy array, list, or tuple\ncontaining real or complex numbers, or a string. The MATLAB array will\nhave the same shape and same values, after conversion to double-precision\nfloating point, if necessary. A string parameter is converted to a MATLAB\nchar-valued array.\n");

PyDoc_STRVAR(module_doc,
"Tellurix -- MATLAB Engine Interface\n\n  open  - Open a MATLAB engine session\n  close - Close a MATLAB engine session\n  eval  - Evaluates a string in the MATLAB session\n  get   - Gets a matrix from the MATLAB session\n  put   - Places a matrix into the MATLAB session\n\nThe NumPy Numeric package must be installed for this module to be used.\n");

PyDoc_STRVAR(idle_engines_doc,
"int idle_engines() : How many local engines may wait ready for this process's next open()\n\n"
"Engines wait ready only after the process's second local session (or warm_up()), are\n"
"forked from a template server that started Octave once, and die with the process.\n"
"TELLURIX_IDLE_ENGINES sets the first value (default 1).\n");

/* The macro expands to a string literal that joins the pieces around it at compile time, so the
   stated upper bound follows TELLURIX_MAX_IDLE_ENGINES. */
PyDoc_STRVAR(set_idle_engines_doc,
"void set_idle_engines(count) : Sets how many local engines may wait ready (0 to "
TELLURIX_TEXT_OF(TELLURIX_MAX_IDLE_ENGINES) ")\n\n"
"0 ends the spare engines there are and starts none; sessions already open go on.\n");

PyDoc_STRVAR(warm_up_doc,
"void warm_up() : Starts the spare engines now, without waiting for them\n\n"
"The next open() then takes a ready engine. Does nothing while the count is 0.\n");

/* METH_VARARGS entries receive an argument tuple and METH_NOARGS entries receive NULL; Python
   reads entries until the all-NULL one. */
static PyMethodDef tellurix_methods[] = {
    {"open", tellurix_open, METH_VARARGS, open_doc},
    {"close", tellurix_close, METH_VARARGS, close_doc},
    {"eval", tellurix_eval, METH_VARARGS, eval_doc},
    {"get", tellurix_get, METH_VARARGS, get_doc},
    {"put", tellurix_put, METH_VARARGS, put_doc},
    {"idle_engines", tellurix_idle_engines, METH_NOARGS, idle_engines_doc},
    {"set_idle_engines", tellurix_set_idle_engines, METH_VARARGS, set_idle_engines_doc},
    {"warm_up", tellurix_warm_up, METH_NOARGS, warm_up_doc},
    {NULL, NULL, 0, NULL},
};

/* Lets the cycle collector see the objects held in the module's state; a NULL state counts as
   nothing to visit. */
static int tellurix_traverse(PyObject *module, visitproc visit, void *arg)
{
    tellurix_state *state = PyModule_GetState(module);
    return state == NULL ? 0 : module_state_traverse(state, visit, arg);
}

/* Drops the state's references; it always reports success, and a NULL state is skipped. */
static int tellurix_clear(PyObject *module)
{
    tellurix_state *state = PyModule_GetState(module);
    if (state != NULL)
        module_state_clear(state);
    return 0;
}

/* m_free receives the module as a plain pointer and routes it through the same clearing, so the
   state is released even when the collector never called m_clear. */
static void tellurix_free(void *module)
{
    tellurix_clear(module);
}

/* The types and exceptions live in the module's state; the table of sessions stays
   process-wide (handles are plain integers). */
struct PyModuleDef tellurix_module = {
    PyModuleDef_HEAD_INIT,
    "tellurix",
    module_doc,
    sizeof(tellurix_state),
    tellurix_methods,
    NULL,
    tellurix_traverse,
    tellurix_clear,
    tellurix_free,
};

/* Import runs three steps in order: load NumPy's C API table, add __version__, and fill the module
   state; the first failure ends the import. */
PyMODINIT_FUNC PyInit_tellurix(void)
{
    /* This runs first, on the thread performing the import, before the module object exists. */
    call_runner_note_main_thread();
    PyObject *module = PyModule_Create(&tellurix_module);
    if (module == NULL)
        return NULL;
    /* NumPy's loader; its ImportError passes through unchanged. */
    if (_import_array() < 0 ||
        PyModule_AddStringConstant(module, "__version__", TELLURIX_VERSION) < 0 ||
        module_state_init(module, PyModule_GetState(module)) < 0) {
        /* Dropping the half-built module frees it, and its m_free then clears whatever
           module_state_init already placed in the state. */
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
