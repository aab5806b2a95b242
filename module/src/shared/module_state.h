/* What the module keeps for its lifetime: the Session, Picture and cell types and the two exceptions,
   made at import and reached from any function through the module's state. */
#ifndef TELLURIX_MODULE_STATE_H
#define TELLURIX_MODULE_STATE_H

#include <Python.h>

#include "engine.h"
#include "messages.h"

typedef struct {
    PyObject *session_type;
    PyObject *picture_type;     /* a figure as PNG bytes */
    PyObject *cell_row_type;    /* list subclass: a 1-by-N cell */
    PyObject *cell_column_type; /* list subclass: an N-by-1 cell */
    PyObject *engine_error;     /* RuntimeError subclass, with .message and .identifier */
    PyObject *engine_gone;      /* EngineError subclass: the engine died */
} tellurix_state;

extern struct PyModuleDef tellurix_module;

/* The state of the module that defined type (works for subclasses too). */
tellurix_state *state_of_type(PyTypeObject *type);
/* Creates the types and exceptions and adds them to module; -1 with an exception set. */
int module_state_init(PyObject *module, tellurix_state *state);
int module_state_traverse(tellurix_state *state, visitproc visit, void *arg);
void module_state_clear(tellurix_state *state);

/* Raises EngineError (or EngineGone) carrying message and identifier (str); returns NULL. */
PyObject *raise_engine_error(tellurix_state *state, int gone, PyObject *message,
                             PyObject *identifier);
/* The same for one of the module's own messages with its arguments, and no identifier. */
PyObject *raise_engine_message(tellurix_state *state, int gone, message_id id, ...);

#endif
