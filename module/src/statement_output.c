/* The engine keeps what a statement printed; Python code expects it on sys.stdout and
   sys.stderr, where redirection and capture work as they do for print(). */
#include "statement_output.h"

#include <string.h>
#include <Python.h>

/* Writes length bytes of engine text (UTF-8, broken sequences replaced) to sys.<stream>. */
static int write_to_stream(const char *stream, const char *text, size_t length)
{
    PyObject *file = PySys_GetObject(stream); /* borrowed */
    if (file == NULL || file == Py_None)
        return 0; /* no stream to write to, as under pythonw: the text is dropped */
    PyObject *string = PyUnicode_DecodeUTF8(text, (Py_ssize_t)length, "replace");
    if (string == NULL)
        return -1;
    PyObject *written = PyObject_CallMethod(file, "write", "O", string);
    Py_DECREF(string);
    if (written == NULL)
        return -1;
    Py_DECREF(written);
    return 0;
}

int report_statement_output(Engine *session)
{
    size_t length = 0;
    const char *output = engLastOutput(session, &length);
    if (output != NULL && length > 0 && write_to_stream("stdout", output, length) < 0)
        return -1;
    const char *message = engLastError(session);
    if (message == NULL || message[0] == '\0')
        return 0;
    /* Shown as Octave's own console shows it: "error: " first, one line feed last. */
    size_t message_length = strlen(message);
    int ends_line = message[message_length - 1] == '\n';
    if (write_to_stream("stderr", "error: ", 7) < 0 ||
        write_to_stream("stderr", message, message_length) < 0 ||
        (!ends_line && write_to_stream("stderr", "\n", 1) < 0))
        return -1;
    return 0;
}
