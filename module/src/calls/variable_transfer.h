/* The engine steps of moving one workspace variable, shared by the module's get and put and
   Session's: only what a value becomes on the way is the entry's own. */
#ifndef TELLURIX_VARIABLE_TRANSFER_H
#define TELLURIX_VARIABLE_TRANSFER_H

#include "numpy_api.h"

#include "engine.h"
#include "matrix.h"

typedef struct {
    const char *name;
    mxArray *array;        /* get: what was read; put: what is written (the caller's to destroy) */
    PyArrayObject *native; /* put: a matrix copied in the step, once the session is held */
    /* get: what the array becomes, with the interpreter lock, while the session is held */
    PyObject *(*to_python)(const mxArray *array, void *context);
    void *context;
    PyObject *value;       /* get: what the array became */
} variable_transfer;

/* The call runner's steps (context: a variable_transfer). */
int read_variable(Engine *engine, void *transfer);
/* The array read may lie in the memory the session shares with its engine: it becomes a
   Python value before any other call can reuse that memory, and is destroyed. */
int convert_read_variable(void *transfer);
/* A native matrix is copied now, straight into the memory the session shares with its
   engine where it can; then the array is written. */
int write_variable(Engine *engine, void *transfer);

#endif
