/* Text handed to the engine from Python. */
#include "python_text.h"

#include <string.h>

#include "messages.h"

/* PyUnicode_AsUTF8AndSize counts every byte, but strlen stops at the first NUL, so the two differ
   only when str holds one; a NULL text passes its own exception through. */
const char *text_without_nul(PyObject *str)
{
    Py_ssize_t length = 0;
    const char *text = PyUnicode_AsUTF8AndSize(str, &length);
    if (text != NULL && strlen(text) != (size_t)length) {
        raise_message(MESSAGE_EMBEDDED_NUL);
        return NULL;
    }
    return text;
}
