/* Char array to str. The engine keeps text as UTF-8 bytes; bytes that are not valid UTF-8
   come back as lone surrogates (surrogateescape), so put() gives back the same bytes. */
#include "to_python.h"
#include "messages.h"

#include <string.h>


PyObject *matrix_to_string(const mxArray *matrix)
{
    size_t size = mxGetM(matrix) * mxGetN(matrix) + 1;
    char *buffer = mxCalloc(size, 1);
    if (buffer == NULL) {
        raise_message(MESSAGE_OUT_OF_MATLAB_MEMORY);
        return NULL;
    }
    if (mxGetString(matrix, buffer, size) != 0) {
        raise_message(MESSAGE_STRING_UNEXTRACTED);
        mxFree(buffer);
        return NULL;
    }
    PyObject *text = PyUnicode_DecodeUTF8(buffer, (Py_ssize_t)strlen(buffer), "surrogateescape");
    mxFree(buffer);
    return text;
}
