/* Error reporting: texts of set_error_formatted end in a line feed, set_error_plain's don't. */
#include "errors.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

void set_error_formatted(PyObject *type, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(NULL, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        PyErr_SetString(PyExc_SystemError, "bad error message format");
        return;
    }
    /* Room for the text, the line feed and the terminator: sized to the text, never fixed. */
    char *text = PyMem_Malloc((size_t)length + 2);
    if (text == NULL) {
        va_end(args);
        PyErr_NoMemory();
        return;
    }
    vsnprintf(text, (size_t)length + 1, format, args);
    va_end(args);
    text[length] = '\n';
    text[length + 1] = '\0';
    PyErr_SetString(type, text);
    PyMem_Free(text);
}

void set_error_plain(const char *text)
{
    PyErr_SetString(PyExc_RuntimeError, text);
}

const char *text_without_nul(PyObject *str)
{
    Py_ssize_t length = 0;
    const char *text = PyUnicode_AsUTF8AndSize(str, &length);
    if (text != NULL && strlen(text) != (size_t)length) {
        PyErr_SetString(PyExc_ValueError, "embedded null character");
        return NULL;
    }
    return text;
}
