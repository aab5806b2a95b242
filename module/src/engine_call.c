/* Engine calls without the interpreter lock, with Ctrl-C and time limits. */
#include "engine_call.h"

#include <pythread.h>
#include <time.h>

#include "engine.h"

/* How long an engine that was interrupted at its time limit gets to answer before it is
   given up as stuck in code that never looks at interrupts. */
static const double TIMEOUT_GRACE_SECONDS = 5.0;
/* How often a call waiting for another thread's call on the same session looks at signals. */
static const long LOCK_SLICE_MICROSECONDS = 20000;

static unsigned long main_thread;

void engine_call_note_main_thread(void)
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

/* Runs Python's signal handlers (with the interpreter lock, taken just for this); keeps the
   first exception one raised for the end of the call. 1 when one raised. */
static int signal_raised(engine_call *call)
{
    if (!call->on_main_thread)
        return 0; /* Python runs handlers on the main thread only */
    PyGILState_STATE state = PyGILState_Ensure();
    int raised = PyErr_CheckSignals() < 0;
    if (raised) {
        if (call->raised_type == NULL)
            PyErr_Fetch(&call->raised_type, &call->raised_value, &call->raised_traceback);
        else
            PyErr_Clear();
    }
    PyGILState_Release(state);
    return raised;
}

/* The engine library's break check: runs without the interpreter lock. */
static int check_for_break(void *context)
{
    engine_call *call = context;
    if (call->deadline > 0) {
        double t = monotonic_seconds();
        if (!call->timed_out && t >= call->deadline) {
            call->timed_out = 1;
            call->give_up_at = t + TIMEOUT_GRACE_SECONDS;
            return 1;
        }
        if (call->timed_out && t >= call->give_up_at) {
            call->give_up_at = t + TIMEOUT_GRACE_SECONDS;
            return 1;
        }
    }
    return signal_raised(call);
}

static void arm(engine_call *call, session *s)
{
    call->session = s;
    call->deadline = 0;
    call->give_up_at = 0;
    call->on_main_thread = PyThread_get_thread_ident() == main_thread;
    call->timed_out = 0;
    call->raised_type = call->raised_value = call->raised_traceback = NULL;
}

Engine *engine_open(const char *start)
{
    engine_call call;
    arm(&call, NULL);
    Engine *engine;
    Py_BEGIN_ALLOW_THREADS
    engine = engOpenBreakable(start, check_for_break, &call);
    Py_END_ALLOW_THREADS
    if (call.raised_type != NULL) {
        if (engine != NULL)
            engClose(engine); /* the signal came just as the engine greeted */
        PyErr_Restore(call.raised_type, call.raised_value, call.raised_traceback);
        return NULL;
    }
    return engine;
}

static int take_session_lock(engine_call *call)
{
    session *s = call->session;
    unsigned long me = PyThread_get_thread_ident();
    if (session_holder(s) == me) {
        /* Python code run by this very call (a stream's write) calling on its session. */
        PyErr_SetString(PyExc_RuntimeError, "The MATLAB engine session is busy in this thread");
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

int engine_call_begin(engine_call *call, session *s, double timeout)
{
    arm(call, s);
    if (take_session_lock(call) < 0)
        return -1;
    if (timeout > 0)
        call->deadline = monotonic_seconds() + timeout;
    engSetBreakCheck(session_engine(s), check_for_break, call);
    return 0;
}

int engine_call_end(engine_call *call)
{
    session *s = call->session;
    engSetBreakCheck(session_engine(s), NULL, NULL);
    session_set_holder(s, 0);
    PyThread_release_lock(session_lock(s));
    if (call->raised_type != NULL) {
        PyErr_Restore(call->raised_type, call->raised_value, call->raised_traceback);
        return -1;
    }
    if (call->timed_out) {
        PyErr_SetString(PyExc_TimeoutError, "The MATLAB engine statement ran out of time");
        return -1;
    }
    return 0;
}
