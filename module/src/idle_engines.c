/* idle_engines, set_idle_engines, warm_up: thin entries to the engine library's setting. */
#include "idle_engines.h"

#include "EngineFacts.h"
#include "engine.h"

/* Returns engIdleEngines() as a Python int; self and args are never read, so any arguments that
   reach this function are ignored. */
PyObject *tellurix_idle_engines(PyObject *self, PyObject *args)
{
    (void)self;
    (void)args;
    return PyLong_FromLong(engIdleEngines());
}

PyObject *tellurix_set_idle_engines(PyObject *self, PyObject *args)
{
    (void)self;
    int count;
    if (!PyArg_ParseTuple(args, "i:set_idle_engines", &count))
        return NULL;
    /* The bounds are inclusive: 0 and TELLURIX_MAX_IDLE_ENGINES pass, while -1 raises ValueError
       here and never reaches the engine library. */
    if (count < 0 || count > TELLURIX_MAX_IDLE_ENGINES) {
        PyErr_Format(PyExc_ValueError, "set_idle_engines: count must be 0 to %d, not %d",
                     TELLURIX_MAX_IDLE_ENGINES, count);
        return NULL;
    }
    /* Ending a template waits for it a moment: without the interpreter lock. */
    int status;
    /* No Python API may run while the lock is released, so the status is only stored here; it is
       turned into RuntimeError after the lock is held again. */
    Py_BEGIN_ALLOW_THREADS
    status = engSetIdleEngines(count);
    Py_END_ALLOW_THREADS
    if (status != 0) {
        PyErr_SetString(PyExc_RuntimeError, "set_idle_engines: the engine library refused");
        return NULL;
    }
    Py_RETURN_NONE;
}

PyObject *tellurix_warm_up(PyObject *self, PyObject *args)
{
    (void)self;
    (void)args;
    int status;
    /* Same pattern as set_idle_engines: any nonzero status from engWarmUp becomes RuntimeError
       once the lock is back. */
    Py_BEGIN_ALLOW_THREADS
    status = engWarmUp();
    Py_END_ALLOW_THREADS
    if (status != 0) {
        PyErr_SetString(PyExc_RuntimeError, "warm_up: the idle engines could not be started");
        return NULL;
    }
    Py_RETURN_NONE;
}
