/* Every error text the module raises of its own, written once: which exception, the text,
   and whether a line feed follows it (the five functions' fixed texts keep theirs). A text is
   a PyUnicode_FromFormat format, whose conversions take the arguments raise_message is given.
   Rows with no exception are texts EngineError and EngineGone carry, or shown ones. */
#ifndef TELLURIX_MESSAGES_H
#define TELLURIX_MESSAGES_H

#include <Python.h>

#include "engine_facts.h"
#include "engine.h"

/* A macro's value as text, for limits named once in engine_facts.h. */
#define TELLURIX_TEXT_OF(value) TELLURIX_TEXT_OF_(value)
/* Stringizes its argument. It is called only through TELLURIX_TEXT_OF, which expands a macro
   argument before passing it on, so TELLURIX_TEXT_OF(ENG_MAX_CALL_VALUES) yields the limit's value
   as a string literal, not the text "ENG_MAX_CALL_VALUES" that calling this macro directly would
   give. Adjacent literals then merge at compile time, so the number is built into rows such as
   NARGOUT_BEYOND_LIMIT and changes with engine_facts.h. */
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
    X(SPARE_ENGINES_RANGE, &PyExc_ValueError, 0,                                               \
      "set_idle_engines: count must be 0 to %d, not %d")                                      \
    X(SPARE_ENGINES_REFUSED, &PyExc_RuntimeError, 0, "set_idle_engines: the engine library refused") \
    X(SPARE_ENGINES_START_FAILED, &PyExc_RuntimeError, 0, "warm_up: the idle engines could not be started") \
    X(FIGURE_ENTRY, &PyExc_RuntimeError, 0, TELLURIX_FIGURES_FUNCTION " gave an entry without png or number") \
    X(NOT_PNG, &PyExc_ValueError, 0, "Picture: the bytes are not a PNG file")                  \
    X(INT_TOO_LARGE, &PyExc_OverflowError, 0, "int too large for the engine's integers")      \
    X(SPARSE_DATA_NOT_ARRAY, &PyExc_ValueError, 0, "malformed sparse matrix: its data is not an array") \
    X(SPARSE_NEGATIVE_DIMENSION, &PyExc_ValueError, 0, "malformed sparse matrix: a negative dimension") \
    X(SPARSE_STARTS_LENGTH, &PyExc_ValueError, 0,                                             \
      "malformed sparse matrix: indptr's length is not the column count plus one")            \
    X(SPARSE_LENGTHS_DIFFER, &PyExc_ValueError, 0,                                            \
      "malformed sparse matrix: data and indices differ in length")                           \
    X(SPARSE_STARTS_RANGE, &PyExc_ValueError, 0,                                              \
      "malformed sparse matrix: indptr does not run from 0 to the number of stored values")   \
    X(SPARSE_STARTS_DECREASE, &PyExc_ValueError, 0, "malformed sparse matrix: indptr decreases") \
    X(SPARSE_ROWS_ORDER, &PyExc_ValueError, 0,                                                \
      "malformed sparse matrix: row indices out of range or out of order")                    \
    X(CHAR_TOO_MANY_DIMENSIONS, &PyExc_ValueError, 0, "char array has more dimensions than NumPy holds") \
    X(TOO_MANY_DIMENSIONS, &PyExc_ValueError, 0, "an array of %zu dimensions is more than NumPy holds") \
    X(TYPE_NOT_CONVERTIBLE, &PyExc_TypeError, 0, "cannot convert a value of type '%.200s' for the engine") \
    X(DTYPE_NOT_CONVERTIBLE, &PyExc_TypeError, 0, "cannot convert a NumPy array of dtype %S for the engine") \
    X(CELL_NEEDS_SEQUENCE, &PyExc_TypeError, 0, "a cell needs a sequence")                     \
    X(FIELD_NAMES_NOT_SEQUENCE, &PyExc_TypeError, 0, "field names")                            \
    X(FIELD_NAME_NOT_STR, &PyExc_TypeError, 0, "struct field names are str, not '%.200s'")     \
    X(FIELD_NAMES_INVALID, &PyExc_ValueError, 0,                                              \
      "struct field names must be distinct identifiers of at most "                           \
      TELLURIX_TEXT_OF(TELLURIX_MAX_NAME_LENGTH) " characters, not %R")                       \
    X(VARIABLE_NAME_NOT_STR, &PyExc_TypeError, 0, "variable names are str, not '%.200s'")      \
    X(PICTURE_NUMBER, &PyExc_TypeError, 0, "Picture: number must be an int or None, not %s")   \
    X(BEYOND_ANY_MEMORY, &PyExc_MemoryError, 0, "the value needs %s GiB, more than can be held") \
    X(BEYOND_AVAILABLE_MEMORY, &PyExc_MemoryError, 0,                                         \
      "the value needs %s GiB, more than the %s GiB of memory available")                     \
    X(CONVERTING_FOR_ENGINE, &PyExc_RecursionError, 0, " while converting a value for the engine") \
    X(CONVERTING_FROM_ENGINE, &PyExc_RecursionError, 0, " while converting a value from the engine") \
    X(NESTED_TOO_DEEP, NULL, 0, "values nested deeper than " TELLURIX_TEXT_OF(ENG_MAX_DEPTH) " levels") \
    X(CLASS_NOT_CONVERTIBLE, NULL, 0, "values of class '%.300s' cannot be converted")          \
    X(SPARSE_NEEDS_SCIPY, NULL, 0,                                                            \
      "sparse matrices need SciPy (Debian's python3-scipy), which is not installed")           \
    X(STATEMENT_FAILED, NULL, 0, "the statement failed")                                      \
    X(VALUE_UNREAD, NULL, 0, "the value could not be read")                                   \
    X(VALUE_UNWRITTEN, NULL, 0, "the value could not be written")                             \
    X(CALL_FAILED, NULL, 0, "the call failed")                                                \
    X(STATEMENT_ERROR_SHOWN, NULL, 0, "error: %U%s")                                          \
    X(SESSION_CLOSED, NULL, 0, "the session is closed")                                       \
    X(ENGINE_DIED, NULL, 0, "the engine has died")                                            \
    X(ABANDONED, NULL, 0,                                                                     \
      "the session was abandoned after an interrupt: its engine did not answer the first Ctrl-C") \
    X(INTERRUPT_UNANSWERED, NULL, 1,                                                          \
      "tellurix: the engine has not answered the interrupt yet; a second Ctrl-C abandons the session")

/* Gives one enumerator per row of TELLURIX_MESSAGES, counting from 0 in row order. messages.c
   builds its messages[] table from the same list in the same order, so an id indexes that table
   directly. Adding, removing or moving a row keeps the two in step. Listing ids by hand, apart
   from the X-macro, would let them drift from the texts. */
typedef enum {
/* Takes only the row's name and pastes MESSAGE_ in front of it; the exception, line feed and text
   are ignored here. For example, the first row INVALID_HANDLE becomes MESSAGE_INVALID_HANDLE with
   the value 0, and START_FAILED becomes MESSAGE_START_FAILED with the value 1. */
#define TELLURIX_MESSAGE_NAME(name, exception, line_feed, text) MESSAGE_##name,
    /* Each row expands to an enumerator followed by a comma, which C accepts after the last one
       too. The #undef that follows drops the helper macro, so its name is free for other uses of
       TELLURIX_MESSAGES. */
    TELLURIX_MESSAGES(TELLURIX_MESSAGE_NAME)
#undef TELLURIX_MESSAGE_NAME
} message_id;

/* The message's format, its line feed included, for a text taken as it stands. */
const char *message_text(message_id id);
/* The message with its arguments, as a new str; NULL with an exception when that fails. */
PyObject *message_string(message_id id, ...);
/* Sets the message's exception with its text and arguments; returns NULL, for
   `return raise_message(...)`. */
PyObject *raise_message(message_id id, ...);

#endif
