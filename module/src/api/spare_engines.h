/* The spare engines setting: how many local engines wait ready for this process's next
   open(), and a call that starts them at once. Python knows them by their shipped names,
   idle_engines(), set_idle_engines() and warm_up(). */
#ifndef TELLURIX_SPARE_ENGINES_H
#define TELLURIX_SPARE_ENGINES_H

#include <Python.h>

PyObject *tellurix_idle_engines(PyObject *self, PyObject *args);
PyObject *tellurix_set_idle_engines(PyObject *self, PyObject *args);
PyObject *tellurix_warm_up(PyObject *self, PyObject *args);

#endif
