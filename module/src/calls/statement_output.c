/* Statement output to sys.stdout as it comes, and the error message to sys.stderr. */
#include "statement_output.h"
#include "messages.h"

#include <string.h>

/* Writes text to sys.<stream>. */
static int write_to_stream(const char *stream, PyObject *text)
{
    PyObject *file = PySys_GetObject(stream); /* borrowed */
    if (file == NULL || file == Py_None)
        return 0; /* no stream to write to, as under pythonw: the text is dropped */
    Py_INCREF(file); /* the write may replace sys.<stream> */
    PyObject *written = PyObject_CallMethod(file, "write", "O", text);
    Py_DECREF(file);
    if (written == NULL)
        return -1;
    Py_DECREF(written);
    return 0;
}

/* Decodes what was carried plus bytes (UTF-8, broken sequences replaced); an incomplete
   sequence at the end is carried to the next piece unless final. */
static PyObject *decode_piece(live_output *live, const char *bytes, size_t length, int final)
{
    size_t total = (size_t)live->carried_length + length;
    char *joined = PyMem_Malloc(total ? total : 1);
    if (joined == NULL)
        return PyErr_NoMemory();
    memcpy(joined, live->carried, (size_t)live->carried_length);
    memcpy(joined + live->carried_length, bytes, length);
    Py_ssize_t consumed = (Py_ssize_t)total;
    PyObject *text = PyUnicode_DecodeUTF8Stateful(joined, (Py_ssize_t)total, "replace",
                                                  final ? NULL : &consumed);
    live->carried_length = 0;
    if (text != NULL && (size_t)consumed < total) {
        live->carried_length = (int)(total - (size_t)consumed);
        memcpy(live->carried, joined + consumed, (size_t)live->carried_length);
    }
    PyMem_Free(joined);
    return text;
}

static void show_piece(live_output *live, const char *bytes, size_t length, int final)
{
    if (live->raised_type != NULL)
        return; /* a write failed: the call ends in its exception, the rest is dropped */
    PyObject *text = decode_piece(live, bytes, length, final);
    int failed = text == NULL || (PyUnicode_GET_LENGTH(text) > 0 && write_to_stream("stdout", text) < 0);
    Py_XDECREF(text);
    if (failed)
        PyErr_Fetch(&live->raised_type, &live->raised_value, &live->raised_traceback);
}

/* The engine's output callback: runs on the calling thread without the GIL. */
static void on_output(const char *bytes, size_t length, void *context)
{
    PyGILState_STATE state = PyGILState_Ensure();
    show_piece(context, bytes, length, 0);
    PyGILState_Release(state);
}

void live_output_begin(live_output *live, Engine *engine)
{
    live->engine = engine;
    live->carried_length = 0;
    live->raised_type = live->raised_value = live->raised_traceback = NULL;
    engSetOutputCallback(engine, on_output, live);
}

int live_output_end(live_output *live)
{
    engSetOutputCallback(live->engine, NULL, NULL);
    if (live->carried_length > 0)
        show_piece(live, "", 0, 1);
    if (live->raised_type == NULL)
        return 0;
    PyErr_Restore(live->raised_type, live->raised_value, live->raised_traceback);
    return -1;
}

int show_statement_error(PyObject *message)
{
    Py_ssize_t length = PyUnicode_GET_LENGTH(message);
    if (length == 0)
        return 0;
    int ends_line = PyUnicode_READ_CHAR(message, length - 1) == '\n';
    PyObject *shown = message_string(MESSAGE_STATEMENT_ERROR_SHOWN, message, ends_line ? "" : "\n");
    int status = shown == NULL ? -1 : write_to_stream("stderr", shown);
    Py_XDECREF(shown);
    return status;
}
