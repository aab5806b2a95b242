/* One place that includes NumPy's C API, so every file sees the same API table.
   module.c defines TELLURIX_OWNS_ARRAY_API before including this: it alone holds
   the table and fills it at import; the other files only refer to it. */
#ifndef TELLURIX_NUMPY_API_H
#define TELLURIX_NUMPY_API_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL tellurix_ARRAY_API
#ifndef TELLURIX_OWNS_ARRAY_API
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>

#endif
