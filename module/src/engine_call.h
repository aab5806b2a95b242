/* An engine call made with the interpreter lock released: the session's own lock held (calls
   on one session are serialised, different sessions run in parallel), and Ctrl-C and a time
   limit watched while it waits. A first Ctrl-C (or the time limit) interrupts the running
   statement and keeps the session; a second one gives the engine up. */
#ifndef TELLURIX_ENGINE_CALL_H
#define TELLURIX_ENGINE_CALL_H

#include <Python.h>

#include "engine.h"
#include "session_table.h"

typedef struct {
    session *session;
    double deadline;   /* monotonic seconds; 0: no time limit */
    double give_up_at; /* after the time limit: when an engine that ignores it is given up */
    int on_main_thread;
    int timed_out;
    PyObject *raised_type, *raised_value, *raised_traceback; /* from a signal handler */
} engine_call;

/* Takes the session's lock (waiting for another thread's call without the interpreter lock,
   and breakably) and arms the checks. timeout <= 0: none. -1 with an exception set. */
int engine_call_begin(engine_call *call, session *s, double timeout);
/* Gives the session's lock back. -1 with the exception the call ends in set: what a signal
   handler raised (KeyboardInterrupt for Ctrl-C) or TimeoutError; 0 when it ended normally. */
int engine_call_end(engine_call *call);
/* engOpen without the interpreter lock, given up on Ctrl-C (the call then ends in
   KeyboardInterrupt, set here). NULL without an exception when the engine did not start. */
Engine *engine_open(const char *start);
/* Seconds on the monotonic clock. */
double monotonic_seconds(void);
/* Called once at import: notes the main thread, the only one Python runs signal handlers on. */
void engine_call_note_main_thread(void);

#endif
