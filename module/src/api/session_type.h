/* tellurix.Session: an engine session as a Python object, with values of every class. */
#ifndef TELLURIX_SESSION_TYPE_H
#define TELLURIX_SESSION_TYPE_H

#include <Python.h>

extern PyType_Spec session_type_spec;

#endif
