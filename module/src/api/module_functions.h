/* The module's five functions: open, close, eval, get and put on integer handles. Each parses
   its arguments, converts, and makes one engine call through the call runner; what is theirs
   alone is the policy on top: double and char values only, rows and columns as 1-D arrays,
   their fixed error texts. */
#ifndef TELLURIX_MODULE_FUNCTIONS_H
#define TELLURIX_MODULE_FUNCTIONS_H

#include <Python.h>

PyObject *tellurix_open(PyObject *self, PyObject *args);
PyObject *tellurix_close(PyObject *self, PyObject *args);
PyObject *tellurix_eval(PyObject *self, PyObject *args);
PyObject *tellurix_get(PyObject *self, PyObject *args);
PyObject *tellurix_put(PyObject *self, PyObject *args);

#endif
