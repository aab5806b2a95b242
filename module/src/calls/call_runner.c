/* Engine calls without the interpreter lock, with Ctrl-C and time limits. */
#include "call_runner.h"

#include <pythread.h>
#include <string.h>
#include <time.h>

#include "messages.h"
#include "statement_output.h"

/* How long an engine that was interrupted at its time limit gets to answer before it is
   given up as stuck in code that never looks at interrupts. */
static const double TIMEOUT_GRACE_SECONDS = 5.0;
/* How long an engine may leave a first Ctrl-C unanswered before the user is told that a
   second one abandons the session. */
static const double UNANSWERED_NOTICE_SECONDS = 1.0;
/* How often a call waiting for another thread's call on the same session looks at signals. */
static const long LOCK_SLICE_MICROSECONDS = TELLURIX_WAIT_SLICE_MS * 1000L;

static unsigned long main_thread;

/* The break check's view of a call in progress. */
typedef struct {
    double deadline;    /* monotonic seconds; 0: no time limit */
    double give_up_at;  /* after the time limit: when an engine that ignores it is given up */
    double interrupted_at; /* when a first Ctrl-C was passed on; 0: none */
    int on_main_thread;
    int timed_out;
    int noticed;        /* the unanswered interrupt has been told */
    int breaks;         /* breaks passed on to the engine */
    PyObject *raised_type, *raised_value, *raised_traceback; /* from a signal handler */
} watch;

void call_runner_note_main_thread(void)
{
    /* The module may be imported on another thread: ask threading which one is the main. */
    main_thread = PyThread_get_thread_ident();
    PyObject *threading = PyImport_ImportModule("threading");
    PyObject *thread = threading ? PyObject_CallMethod(threading, "main_thread", NULL) : NULL;
    PyObject *ident = thread ? PyObject_GetAttrString(thread, "ident") : NULL;
    if (ident != NULL && PyLong_Check(ident))
        main_thread = PyLong_AsUnsignedLong(ident);
    Py_XDECREF(ident);
    Py_XDECREF(thread);
    Py_XDECREF(threading);
    PyErr_Clear();
}

double monotonic_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void arm(watch *w, double timeout)
{
    memset(w, 0, sizeof *w);
    w->on_main_thread = PyThread_get_thread_ident() == main_thread;
    if (timeout > 0)
        w->deadline = monotonic_seconds() + timeout;
}

/* Runs Python's signal handlers (with the interpreter lock, taken just for this); keeps the
   first exception one raised for the end of the call. 1 when one raised. Once a first
   Ctrl-C has gone unanswered for a while, says so on stderr, once. */
static int signal_raised(watch *w)
{
    if (!w->on_main_thread)
        return 0; /* Python runs handlers on the main thread only */
    PyGILState_STATE state = PyGILState_Ensure();
    int raised = PyErr_CheckSignals() < 0;
    if (raised) {
        if (w->raised_type == NULL)
            PyErr_Fetch(&w->raised_type, &w->raised_value, &w->raised_traceback);
        else
            PyErr_Clear();
        if (w->interrupted_at == 0)
            w->interrupted_at = monotonic_seconds();
    } else if (w->interrupted_at > 0 && !w->noticed &&
               monotonic_seconds() - w->interrupted_at >= UNANSWERED_NOTICE_SECONDS) {
        w->noticed = 1;
        PySys_WriteStderr("%s", message_text(MESSAGE_INTERRUPT_UNANSWERED));
    }
    PyGILState_Release(state);
    return raised;
}

/* The engine library's break check: runs without the interpreter lock. */
static int check_for_break(void *context)
{
    watch *w = context;
    int asked = 0;
    if (w->deadline > 0) {
        double t = monotonic_seconds();
        if (!w->timed_out && t >= w->deadline) {
            w->timed_out = 1;
            w->give_up_at = t + TIMEOUT_GRACE_SECONDS;
            asked = 1;
        } else if (w->timed_out && t >= w->give_up_at) {
            w->give_up_at = t + TIMEOUT_GRACE_SECONDS;
            asked = 1;
        }
    }
    asked = asked || signal_raised(w);
    w->breaks += asked;
    return asked;
}

/* Hands what a signal handler raised during the call over as the pending exception. */
static int restore_raised(watch *w)
{
    if (w->raised_type == NULL)
        return 0;
    PyErr_Restore(w->raised_type, w->raised_value, w->raised_traceback);
    return -1;
}

int open_session(const char *start)
{
    /* Room first, so a started engine always has a slot to go into. */
    if (session_table_reserve() < 0)
        return -1;
    watch w;
    arm(&w, 0);
    Engine *engine;
    Py_BEGIN_ALLOW_THREADS
    engine = engOpenBreakable(start, check_for_break, &w);
    Py_END_ALLOW_THREADS
    if (restore_raised(&w) < 0 || engine == NULL) {
        if (engine != NULL)
            engClose(engine); /* the signal came just as the engine greeted */
        return PyErr_Occurred() ? -1 : 0;
    }
    /* Another thread may have filled the room while the engine started. */
    if (session_table_reserve() < 0) {
        engClose(engine);
        return -1;
    }
    return session_table_add(engine);
}

static int take_session_lock(session *s)
{
    unsigned long me = PyThread_get_thread_ident();
    if (session_holder(s) == me) {
        /* Python code run by this very call (a stream's write) calling on its session. */
        raise_message(MESSAGE_BUSY_IN_THIS_THREAD);
        return -1;
    }
    /* Usually free: taken at once, without letting go of the interpreter lock. */
    while (!PyThread_acquire_lock(session_lock(s), NOWAIT_LOCK)) {
        PyLockStatus got;
        Py_BEGIN_ALLOW_THREADS
        got = PyThread_acquire_lock_timed(session_lock(s), LOCK_SLICE_MICROSECONDS, 0);
        Py_END_ALLOW_THREADS
        if (got == PY_LOCK_ACQUIRED)
            break;
        if (PyErr_CheckSignals() < 0)
            return -1;
    }
    session_set_holder(s, me);
    return 0;
}

static PyObject *engine_text(const char *text)
{
    return PyUnicode_DecodeUTF8(text, (Py_ssize_t)strlen(text), "replace");
}

/* What the engine said of the call, kept before any Python code runs again. */
static void record_outcome(call_outcome *outcome, session *s, int failed)
{
    Engine *engine = session_engine(s);
    outcome->failed = failed;
    outcome->gone = failed && !engIsAlive(engine);
    const char *message = engLastError(engine), *identifier = engLastErrorIdentifier(engine);
    /* A gone engine: what the engine library said of its end, else how it came to end. */
    if (outcome->gone && message[0] == '\0')
        message = message_text(session_abandoned(s) ? MESSAGE_ABANDONED : MESSAGE_ENGINE_DIED);
    if (outcome->gone)
        identifier = "";
    outcome->message = engine_text(message);
    outcome->identifier = engine_text(identifier);
}

void call_outcome_clear(call_outcome *outcome)
{
    Py_CLEAR(outcome->message);
    Py_CLEAR(outcome->identifier);
}

static int run_held(session *s, const engine_call *call, call_outcome *outcome)
{
    memset(outcome, 0, sizeof *outcome);
    if (take_session_lock(s) < 0)
        return -1;
    Engine *engine = session_engine(s);
    if (call->before != NULL && call->before(call->context) < 0) {
        session_set_holder(s, 0);
        PyThread_release_lock(session_lock(s));
        return -1;
    }
    watch w;
    arm(&w, call->timeout);
    engSetBreakCheck(engine, check_for_break, &w);
    live_output live;
    if (call->show_output)
        live_output_begin(&live, engine);
    int failed;
    Py_BEGIN_ALLOW_THREADS
    failed = call->step(engine, call->context) != 0;
    Py_END_ALLOW_THREADS
    /* A second break gave the engine up: later calls say why it is gone. */
    if (w.breaks >= 2 && !w.timed_out && !engIsAlive(engine))
        session_mark_abandoned(s);
    record_outcome(outcome, s, failed);
    int broken = outcome->message == NULL || outcome->identifier == NULL;
    broken = (call->then != NULL && call->then(call->context) < 0) || broken;
    broken = (call->show_output && live_output_end(&live) < 0) || broken;
    /* What the engine printed was handed on as it came: its memory goes now, not at the
       session's next call. */
    engForgetOutput(engine);
    engSetBreakCheck(engine, NULL, NULL);
    session_set_holder(s, 0);
    PyThread_release_lock(session_lock(s));
    if (restore_raised(&w) < 0) {
        broken = 1; /* the interrupt wins over what failed meanwhile */
    } else if (w.timed_out) {
        raise_message(MESSAGE_OUT_OF_TIME);
        broken = 1;
    }
    if (broken)
        call_outcome_clear(outcome);
    return broken ? -1 : 0;
}

int run_engine_call(session *s, const engine_call *call, call_outcome *outcome)
{
    int status = run_held(s, call, outcome);
    session_release(s);
    return status;
}
