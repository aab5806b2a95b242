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

/* NumPy 2 reaches a descriptor's fields only through accessors (its layout differs between
   1.x and 2.x at run time); NumPy 1.x has no accessors but a public struct. The code uses
   NumPy 2's names, defined here for building against 1.x. */
#if NPY_ABI_VERSION < 0x02000000
static inline PyObject *PyDataType_NAMES(const PyArray_Descr *descr) { return descr->names; }
#endif

#endif
