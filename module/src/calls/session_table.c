/* Handles are positions in a growing array: handle h lives in slot h - 1, slots are never
   reused, so a stale handle can only ever find an empty slot, never another session. */
#include "session_table.h"
#include "messages.h"

#include <limits.h>
#include <unistd.h>
#include <Python.h>


struct session {
    Engine *engine;
    PyThread_type_lock lock;
    unsigned long holder;
    int users;  /* calls in progress */
    int closed; /* close() was called: the engine ends when the last call returns */
    int abandoned; /* given up after an interrupt it did not answer */
};

static session **slots;
static int issued;   /* handles given out so far; the next one is issued + 1 */
static int capacity;
static pid_t owner;  /* the process the sessions belong to */

static int end_session(session *s)
{
    int status;
    Py_BEGIN_ALLOW_THREADS
    status = engClose(s->engine);
    Py_END_ALLOW_THREADS
    PyThread_free_lock(s->lock);
    PyMem_Free(s);
    return status;
}

/* In a child made by fork the parent's sessions are not ours: the engine library has
   disowned them already, so ending them here only frees memory. A call that was running in
   the parent is not running here, so its session is left as it is. */
static void forget_parent_sessions(void)
{
    pid_t self = getpid();
    if (owner == self)
        return;
    for (int i = 0; i < issued; ++i) {
        session *s = slots[i];
        slots[i] = NULL;
        if (s != NULL && s->users == 0)
            end_session(s);
    }
    owner = self;
}

int session_table_reserve(void)
{
    forget_parent_sessions();
    if (issued < capacity)
        return 0;
    if (issued == INT_MAX) {
        /* Handles are never reused, so after INT_MAX of them no session can be started. */
        raise_message(MESSAGE_START_FAILED);
        return -1;
    }
    int grown = capacity < 16 ? 16 : (capacity > INT_MAX / 2 ? INT_MAX : capacity * 2);
    session **larger = PyMem_Realloc(slots, (size_t)grown * sizeof *larger);
    if (larger == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    for (int i = capacity; i < grown; ++i)
        larger[i] = NULL;
    slots = larger;
    capacity = grown;
    return 0;
}

int session_table_add(Engine *engine)
{
    session *s = PyMem_Calloc(1, sizeof *s);
    PyThread_type_lock lock = s != NULL ? PyThread_allocate_lock() : NULL;
    if (lock == NULL) {
        PyMem_Free(s);
        engClose(engine);
        PyErr_NoMemory();
        return -1;
    }
    s->lock = lock;
    s->engine = engine;
    slots[issued] = s;
    return ++issued;
}

static session *find(int handle)
{
    forget_parent_sessions();
    if (handle < 1 || handle > issued || slots[handle - 1] == NULL) {
        raise_message(MESSAGE_INVALID_HANDLE);
        return NULL;
    }
    return slots[handle - 1];
}

session *session_acquire(int handle)
{
    session *s = find(handle);
    if (s != NULL)
        ++s->users;
    return s;
}

void session_release(session *s)
{
    if (--s->users == 0 && s->closed)
        end_session(s);
}

Engine *session_engine(const session *s) { return s->engine; }

PyThread_type_lock session_lock(const session *s) { return s->lock; }

unsigned long session_holder(const session *s) { return s->holder; }

void session_set_holder(session *s, unsigned long thread) { s->holder = thread; }

void session_mark_abandoned(session *s) { s->abandoned = 1; }

int session_abandoned(const session *s) { return s->abandoned; }

int session_close(int handle, int *status)
{
    session *s = find(handle);
    if (s == NULL)
        return -1;
    slots[handle - 1] = NULL;
    s->closed = 1;
    *status = s->users == 0 ? end_session(s) : 0;
    return 0;
}
