/* The one way the module calls its engine, for the five module functions and Session alike.
   A call takes the session's own lock (calls on one session take turns, different sessions
   run in parallel), lets go of the interpreter lock, watches Ctrl-C and the time limit while
   it waits, sends what the engine prints to sys.stdout as it comes, and keeps what the engine
   said about it before any Python code runs again. A first Ctrl-C (or the time limit)
   interrupts the running statement and keeps the session; a second one gives the engine up. */
#ifndef TELLURIX_CALL_RUNNER_H
#define TELLURIX_CALL_RUNNER_H

#include <Python.h>

#include "engine.h"
#include "session_table.h"

/* What a call does with the engine, run without the interpreter lock; non-zero: it failed. */
typedef int (*engine_step)(Engine *engine, void *context);
/* What it does next with the interpreter lock, the session still held (so it can read what
   the step left in the memory the session shares with its engine); -1 with an exception. */
typedef int (*held_step)(void *context);

typedef struct {
    double timeout;    /* seconds; 0: none */
    int show_output;   /* what the engine prints goes to sys.stdout as it comes */
    held_step before;  /* once the session is held, before the step; may be NULL */
    engine_step step;
    held_step then;    /* after it; may be NULL */
    void *context;
} engine_call;

/* What the engine said of a call. */
typedef struct {
    int failed;           /* the step said so */
    int gone;             /* and the engine is gone */
    PyObject *message;    /* the engine's error message ("" when none); why it is gone */
    PyObject *identifier; /* its identifier, often "" */
} call_outcome;

/* Runs call on s, which the caller acquired and the call lets go of (session_release) when
   it is done. 0 with outcome filled in (release it with
   call_outcome_clear); -1 with the exception the call ended in set and nothing to release:
   KeyboardInterrupt, TimeoutError, the session busy in this thread, or a failure of before
   (the step then does not run), of the output stream or of then (an interrupt wins). */
int run_engine_call(session *s, const engine_call *call, call_outcome *outcome);
void call_outcome_clear(call_outcome *outcome);

/* Starts an engine as engOpen(start) does, given up on Ctrl-C, and files it: its handle; 0
   without an exception when the engine did not start; -1 with an exception set. */
int open_session(const char *start);

/* Seconds on the monotonic clock, as time limits are kept. */
double monotonic_seconds(void);

/* Called once at import: notes the main thread, the only one Python runs signal handlers on. */
void call_runner_note_main_thread(void);

#endif
