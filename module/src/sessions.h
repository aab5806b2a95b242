/* Python entries that start, run and end engine sessions. */
#ifndef TELLURIX_SESSIONS_H
#define TELLURIX_SESSIONS_H

#include <Python.h>

PyObject *tellurix_open(PyObject *self, PyObject *args);
PyObject *tellurix_close(PyObject *self, PyObject *args);
PyObject *tellurix_eval(PyObject *self, PyObject *args);

#endif
