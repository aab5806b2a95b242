/* Python entries that start, run and end engine sessions. */
#ifndef TELLURIX_SESSIONS_H
#define TELLURIX_SESSIONS_H

#include <Python.h>

PyObject *tellurix_open(PyObject *self, PyObject *args);
PyObject *tellurix_close(PyObject *self, PyObject *args);
PyObject *tellurix_eval(PyObject *self, PyObject *args);
/* eval's work, with a time limit in seconds (<= 0: none) for the Session type. */
PyObject *tellurix_eval_with_timeout(int handle, const char *statement, double timeout);

#endif
