/* tellurix.Picture: a figure drawn by the engine, as the bytes of a PNG file. */
#ifndef TELLURIX_PICTURE_H
#define TELLURIX_PICTURE_H

#include <Python.h>

extern PyType_Spec picture_type_spec;

/* A new Picture of the PNG bytes (bytes or any buffer) and the figure number (None or an
   int); NULL with ValueError when the bytes are not a PNG file. */
PyObject *picture_from_png(PyObject *picture_type, PyObject *png, PyObject *number);

#endif
