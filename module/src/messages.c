/* The module's error texts, from the one table in messages.h. */
#include "messages.h"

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

PyObject *raise_message(message_id id)
{
    PyErr_SetString(messages[id].exception ? *messages[id].exception : PyExc_SystemError,
                    messages[id].text);
    return NULL;
}
