/* str or bytes to char array. str is encoded as UTF-8, and lone surrogates from a get()
   of bytes that were not UTF-8 turn back into those bytes (surrogateescape). */
#include "from_python.h"
#include "messages.h"


mxArray *string_to_matrix(PyObject *string)
{
    PyObject *bytes;
    if (PyUnicode_Check(string)) {
        bytes = PyUnicode_AsEncodedString(string, "utf-8", "surrogateescape");
        if (bytes == NULL)
            return NULL;
    } else {
        bytes = Py_NewRef(string);
    }
    mxArray *matrix = mxCreateString(PyBytes_AS_STRING(bytes));
    Py_DECREF(bytes);
    if (matrix == NULL)
        raise_message(MESSAGE_STRING_UNMADE);
    return matrix;
}
