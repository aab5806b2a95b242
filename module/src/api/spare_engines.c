/* idle_engines, set_idle_engines, warm_up: thin entries to the engine library's spare
   engines. */
#include "spare_engines.h"

#include "engine_facts.h"
#include "engine.h"
#include "messages.h"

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
    if (count < 0 || count > TELLURIX_MAX_IDLE_ENGINES)
        return raise_message(MESSAGE_SPARE_ENGINES_RANGE, TELLURIX_MAX_IDLE_ENGINES, count);
    /* Ending a template waits for it a moment: without the interpreter lock. */
    int status;
    Py_BEGIN_ALLOW_THREADS
    status = engSetIdleEngines(count);
    Py_END_ALLOW_THREADS
    if (status != 0)
        return raise_message(MESSAGE_SPARE_ENGINES_REFUSED);
    Py_RETURN_NONE;
}

PyObject *tellurix_warm_up(PyObject *self, PyObject *args)
{
    (void)self;
    (void)args;
    int status;
    Py_BEGIN_ALLOW_THREADS
    status = engWarmUp();
    Py_END_ALLOW_THREADS
    if (status != 0)
        return raise_message(MESSAGE_SPARE_ENGINES_START_FAILED);
    Py_RETURN_NONE;
}
