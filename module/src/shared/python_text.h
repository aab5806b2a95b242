/* Text handed to the engine from Python. */
#ifndef TELLURIX_PYTHON_TEXT_H
#define TELLURIX_PYTHON_TEXT_H

#include <Python.h>

/* The UTF-8 text of str, valid as long as it; NULL with ValueError when it holds a NUL, which
   would end the text there in C. */
const char *text_without_nul(PyObject *str);

#endif
