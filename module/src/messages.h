/* Every error text the module raises of its own, written once: which exception, the text,
   and whether a line feed follows it (the five functions' fixed texts keep theirs). Rows
   with no exception are texts EngineError and EngineGone carry, or a notice. */
#ifndef TELLURIX_MESSAGES_H
#define TELLURIX_MESSAGES_H

#include <Python.h>

#include "engine.h"

/* A macro's value as text, for limits named once in engine.h. */
#define TELLURIX_TEXT_OF(value) TELLURIX_TEXT_OF_(value)
/* The two-level form lets the argument expand before # applies.
   TELLURIX_TEXT_OF(ENG_MAX_CALL_VALUES) therefore gives the limit's value as a string literal,
   which concatenates into the nargout and argument texts. Calling TELLURIX_TEXT_OF_ directly would
   give the literal "ENG_MAX_CALL_VALUES" instead. */
#define TELLURIX_TEXT_OF_(value) #value

/* X(name, exception, line feed, text) */
#define TELLURIX_MESSAGES(X)                                                                    \
    X(INVALID_HANDLE, &PyExc_RuntimeError, 0, "Invalid MATLAB engine handle")                  \
    X(START_FAILED, &PyExc_RuntimeError, 1, "Unable to start MATLAB engine")                   \
    X(CLOSE_FAILED, &PyExc_RuntimeError, 1, "Unable to close session")                         \
    X(EVAL_FAILED, &PyExc_RuntimeError, 1, "Unable to evaluate string in MATLAB workspace")    \
    X(GET_FAILED, &PyExc_RuntimeError, 1, "Unable to get matrix from MATLAB workspace")        \
    X(PUT_FAILED, &PyExc_RuntimeError, 1, "Unable to put matrix into MATLAB workspace")        \
    X(GET_UNSUPPORTED, &PyExc_RuntimeError, 1,                                                 \
      "Only floating-point and character arrays are currently supported")                     \
    X(GET_RANK, &PyExc_RuntimeError, 1, "Only 1-D and 2-D arrays are currently supported")     \
    X(PUT_RANK, &PyExc_RuntimeError, 0, "Only 1D or 2D arrays are currently supported")        \
    X(PUT_NON_NUMERIC, &PyExc_RuntimeError, 1, "Non-numeric array types not supported")        \
    X(OUT_OF_MATLAB_MEMORY, &PyExc_RuntimeError, 0, "Out of MATLAB memory")                    \
    X(STRING_UNEXTRACTED, &PyExc_RuntimeError, 1, "Unable to extract MATLAB string")           \
    X(STRING_UNMADE, &PyExc_RuntimeError, 1, "Unable to create MATLAB string")                 \
    X(BUSY_IN_THIS_THREAD, &PyExc_RuntimeError, 0, "The MATLAB engine session is busy in this thread") \
    X(OUT_OF_TIME, &PyExc_TimeoutError, 0, "The MATLAB engine statement ran out of time")     \
    X(ALREADY_OPEN, &PyExc_RuntimeError, 0, "the session is already open")                     \
    X(TIMEOUT_NOT_POSITIVE, &PyExc_ValueError, 0, "timeout must be a number of seconds above zero") \
    X(NARGOUT_NEGATIVE, &PyExc_ValueError, 0, "nargout must not be negative")                  \
    X(NARGOUT_BEYOND_LIMIT, &PyExc_ValueError, 0,                                              \
      "nargout must be at most " TELLURIX_TEXT_OF(ENG_MAX_CALL_VALUES) ", the engine's limit")  \
    X(ARGUMENTS_BEYOND_LIMIT, &PyExc_ValueError, 0,                                            \
      "a call takes at most " TELLURIX_TEXT_OF(ENG_MAX_CALL_VALUES) " arguments, the engine's limit") \
    X(CALL_NEEDS_NAME, &PyExc_TypeError, 0, "call() needs the function's name as a str first") \
    X(CALL_KEYWORDS, &PyExc_TypeError, 0, "call() takes only the keyword arguments nargout and timeout") \
    X(EMBEDDED_NUL, &PyExc_ValueError, 0, "embedded null character")                           \
    X(FIGURE_ENTRY, &PyExc_RuntimeError, 0, "__engine_figures__ gave an entry without png or number") \
    X(NOT_PNG, &PyExc_ValueError, 0, "Picture: the bytes are not a PNG file")                  \
    X(INT_TOO_LARGE, &PyExc_OverflowError, 0, "int too large for the engine's integers")      \
    X(SPARSE_DATA_NOT_ARRAY, &PyExc_ValueError, 0, "malformed sparse matrix: its data is not an array") \
    X(CHAR_TOO_MANY_DIMENSIONS, &PyExc_ValueError, 0, "char array has more dimensions than NumPy holds") \
    X(SESSION_CLOSED, NULL, 0, "the session is closed")                                       \
    X(ENGINE_DIED, NULL, 0, "the engine has died")                                            \
    X(ABANDONED, NULL, 0,                                                                     \
      "the session was abandoned after an interrupt: its engine did not answer the first Ctrl-C") \
    X(INTERRUPT_UNANSWERED, NULL, 1,                                                          \
      "tellurix: the engine has not answered the interrupt yet; a second Ctrl-C abandons the session")

/* The ids and the messages[] table in messages.c both come from this single X list, so each id's
   value is its row position: MESSAGE_INVALID_HANDLE is 0, MESSAGE_START_FAILED is 1, and so on.
   message_text and raise_message index messages[] with no bounds check, so only values of this
   enum may be passed. A new row must be added to the list here, never to the enum or the table
   alone, or ids would stop matching their texts. */
typedef enum {
/* Each row becomes MESSAGE_<name> followed by a comma; the comma after the last enumerator is
   allowed in C. Only the name column is used here. In messages.c a line feed flag of 1 appends
   "\n" by literal concatenation, so START_FAILED's text ends in a newline while INVALID_HANDLE's
   does not. A NULL exception makes raise_message fall back to SystemError. */
#define TELLURIX_MESSAGE_NAME(name, exception, line_feed, text) MESSAGE_##name,
    TELLURIX_MESSAGES(TELLURIX_MESSAGE_NAME)
#undef TELLURIX_MESSAGE_NAME
} message_id;

/* The message's text, its line feed included. */
const char *message_text(message_id id);
/* Sets the message's exception with its text; returns NULL, for `return raise_message(...)`. */
PyObject *raise_message(message_id id);

#endif
