/* The module's error texts, from the one table in messages.h. */
#include "messages.h"

#include <stdarg.h>

typedef struct {
    PyObject **exception; /* NULL: carried by EngineError or EngineGone, or a notice */
    const char *text;
} message;

#define TELLURIX_MESSAGE_ROW(name, exception, line_feed, text) \
    {exception, line_feed ? text "\n" : text},
static const message messages[] = {TELLURIX_MESSAGES(TELLURIX_MESSAGE_ROW)};
#undef TELLURIX_MESSAGE_ROW

const char *message_text(message_id id)
{
    return messages[id].text;
}

PyObject *message_string(message_id id, ...)
{
    va_list arguments;
    va_start(arguments, id);
    PyObject *text = PyUnicode_FromFormatV(messages[id].text, arguments);
    va_end(arguments);
    return text;
}

PyObject *raise_message(message_id id, ...)
{
    va_list arguments;
    va_start(arguments, id);
    PyErr_FormatV(messages[id].exception ? *messages[id].exception : PyExc_SystemError,
                  messages[id].text, arguments);
    va_end(arguments);
    return NULL;
}
