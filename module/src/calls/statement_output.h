/* Hands what an evaluated statement prints to Python's own streams: its output to sys.stdout
   while it runs, line by line as the engine sends it, and its error message to sys.stderr
   once it has ended. Redirection and capture work as they do for print(). */
#ifndef TELLURIX_STATEMENT_OUTPUT_H
#define TELLURIX_STATEMENT_OUTPUT_H

#include <Python.h>

#include "engine.h"

typedef struct {
    Engine *engine;
    char carried[4]; /* the start of a UTF-8 sequence the next piece completes */
    int carried_length;
    PyObject *raised_type, *raised_value, *raised_traceback; /* from a failed write */
} live_output;

/* From now on the engine's output goes to sys.stdout as it arrives (with the GIL taken for
   each piece; the call itself runs without it). */
void live_output_begin(live_output *live, Engine *engine);
/* Stops that; -1 with the exception of the first failed write set (later output was dropped). */
int live_output_end(live_output *live);

/* Writes a statement's error message to sys.stderr as "error: MESSAGE\n", as Octave's console
   shows it; nothing for "". -1 with the exception set when the write fails. */
int show_statement_error(PyObject *message);

#endif
