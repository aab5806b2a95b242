/* Python entries that move values between Python and an engine's workspace. */
#ifndef TELLURIX_TRANSFER_H
#define TELLURIX_TRANSFER_H

#include <Python.h>

PyObject *tellurix_get(PyObject *self, PyObject *args);
PyObject *tellurix_put(PyObject *self, PyObject *args);

#endif
