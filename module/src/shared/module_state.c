/* The module's types and exceptions, and how engine failures become Python exceptions. */
#include "module_state.h"

#include <stdarg.h>

#include <string.h>

#include "picture.h"
#include "session_type.h"

/* The docstring that module_state_init gives EngineError; raise_engine_error fills in the .message
   and .identifier attributes it describes. */
PyDoc_STRVAR(engine_error_doc,
"A statement or call failed in the engine, or a value could not be converted.\n\n"
".message is the engine's message, .identifier its identifier (\"\" when none).");
PyDoc_STRVAR(engine_gone_doc, "The engine has died or the session is closed.");
PyDoc_STRVAR(cell_row_doc, "A 1-by-N cell array: a list that goes back to the engine as a row.");
PyDoc_STRVAR(cell_column_doc,
             "An N-by-1 cell array: a list that goes back to the engine as a column.");

static PyType_Slot cell_row_slots[] = {{Py_tp_doc, (void *)cell_row_doc}, {0, NULL}};
static PyType_Slot cell_column_slots[] = {{Py_tp_doc, (void *)cell_column_doc}, {0, NULL}};
/* The spec fields are name, basicsize, itemsize, flags and slots. A basicsize of 0 keeps the list
   base's layout, and BASETYPE lets Python code subclass the type. */
static PyType_Spec cell_row_spec = {"tellurix.CellRow", 0, 0,
                                    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, cell_row_slots};
static PyType_Spec cell_column_spec = {"tellurix.CellColumn", 0, 0,
                                       Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
                                       cell_column_slots};

tellurix_state *state_of_type(PyTypeObject *type)
{
    /* Searches the type's MRO for a type made from tellurix_module, so subclasses resolve too.
       When none is found, it returns NULL with the exception that call set. */
    PyObject *module = PyType_GetModuleByDef(type, &tellurix_module);
    return module == NULL ? NULL : PyModule_GetState(module);
}

/* Makes a type, keeps a reference in *slot and adds it to the module under its short name. */
static int add_type(PyObject *module, PyObject **slot, PyType_Spec *type_spec, PyObject *base)
{
    *slot = PyType_FromModuleAndSpec(module, type_spec, base);
    if (*slot == NULL)
        return -1;
    /* The module attribute is the name after the last dot, so "tellurix.CellRow" becomes
       "CellRow". If adding fails, *slot still holds the new type, and module_state_clear releases
       it. */
    return PyModule_AddObjectRef(module, strrchr(type_spec->name, '.') + 1, *slot);
}

static int add_exception(PyObject *module, PyObject **slot, const char *name, const char *doc,
                         PyObject *base)
{
    *slot = PyErr_NewExceptionWithDoc(name, doc, base, NULL);
    if (*slot == NULL)
        return -1;
    return PyModule_AddObjectRef(module, strrchr(name, '.') + 1, *slot);
}

int module_state_init(PyObject *module, tellurix_state *state)
{
    /* EngineError must exist before EngineGone, which uses it as its base. The chain stops at the
       first failure, and anything already made stays in state for module_state_clear. */
    if (add_exception(module, &state->engine_error, "tellurix.EngineError", engine_error_doc,
                      PyExc_RuntimeError) < 0 ||
        add_exception(module, &state->engine_gone, "tellurix.EngineGone", engine_gone_doc,
                      state->engine_error) < 0 ||
        add_type(module, &state->cell_row_type, &cell_row_spec, (PyObject *)&PyList_Type) < 0 ||
        add_type(module, &state->cell_column_type, &cell_column_spec,
                 (PyObject *)&PyList_Type) < 0 ||
        add_type(module, &state->session_type, &session_type_spec, NULL) < 0 ||
        add_type(module, &state->picture_type, &picture_type_spec, NULL) < 0)
        return -1;
    return 0;
}

/* Types made with PyType_FromModuleAndSpec refer back to the module, so each held object is
   visited to let the garbage collector find that cycle. */
int module_state_traverse(tellurix_state *state, visitproc visit, void *arg)
{
    Py_VISIT(state->session_type);
    Py_VISIT(state->picture_type);
    Py_VISIT(state->cell_row_type);
    Py_VISIT(state->cell_column_type);
    Py_VISIT(state->engine_error);
    Py_VISIT(state->engine_gone);
    return 0;
}

void module_state_clear(tellurix_state *state)
{
    /* Py_CLEAR leaves each field NULL, so a second clear or a later traverse finds nothing to
       release. */
    Py_CLEAR(state->session_type);
    Py_CLEAR(state->picture_type);
    Py_CLEAR(state->cell_row_type);
    Py_CLEAR(state->cell_column_type);
    Py_CLEAR(state->engine_error);
    Py_CLEAR(state->engine_gone);
}

PyObject *raise_engine_error(tellurix_state *state, int gone, PyObject *message,
                             PyObject *identifier)
{
    PyObject *type = gone ? state->engine_gone : state->engine_error;
    /* A NULL message or identifier means building it already failed with an exception set; no
       instance is made, and that exception is what the caller sees. */
    PyObject *error = message == NULL || identifier == NULL ? NULL
                                                            : PyObject_CallOneArg(type, message);
    /* Both attributes are set on the instance before raising. If either set fails, its own
       exception is left in place instead. */
    if (error != NULL && PyObject_SetAttrString(error, "message", message) == 0 &&
        PyObject_SetAttrString(error, "identifier", identifier) == 0)
        PyErr_SetObject(type, error);
    /* PyErr_SetObject keeps its own reference, so ours is dropped in every path. */
    Py_XDECREF(error);
    return NULL;
}

PyObject *raise_engine_message(tellurix_state *state, int gone, message_id id, ...)
{
    va_list arguments;
    va_start(arguments, id);
    /* message_text(id) gives a PyUnicode_FromFormat format string, and the variadic arguments must
       match it. */
    PyObject *message = PyUnicode_FromFormatV(message_text(id), arguments);
    va_end(arguments);
    PyObject *identifier = PyUnicode_FromStringAndSize(NULL, 0);
    raise_engine_error(state, gone, message, identifier);
    /* raise_engine_error only borrows message and identifier; either may be NULL here, hence
       Py_XDECREF. */
    Py_XDECREF(identifier);
    Py_XDECREF(message);
    return NULL;
}
