/* The module's two ways of raising its own errors. */
#ifndef TELLURIX_ERRORS_H
#define TELLURIX_ERRORS_H

#include <Python.h>

/* Sets exception type with the printf-style text followed by a line feed. */
void set_error_formatted(PyObject *type, const char *format, ...);
/* Sets RuntimeError with text exactly as given. */
void set_error_plain(const char *text);
/* The UTF-8 text of str, valid as long as it; NULL with ValueError when it holds a NUL, which
   would end the text there in C. */
const char *text_without_nul(PyObject *str);

#endif
