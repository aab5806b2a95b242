/* Live engine sessions keyed by the small integers Python code holds as handles. A session
   in use stays alive until its call returns, whatever Python code run meanwhile (a value's
   conversion, a replaced sys.stdout) does with the handle. All of it runs with the GIL. */
#ifndef TELLURIX_SESSION_TABLE_H
#define TELLURIX_SESSION_TABLE_H

#include <Python.h>
#include <pythread.h>

#include "engine.h"

typedef struct session session;

/* Makes room for one more session; -1 with an exception set when there is none. */
int session_table_reserve(void);
/* Files a started session under the next unused handle (call session_table_reserve first). */
int session_table_add(Engine *engine);
/* The live session of handle, held for the caller until session_release; NULL with
   "Invalid MATLAB engine handle" set. In a child made by fork, every handle of the parent
   is invalid. */
session *session_acquire(int handle);
void session_release(session *s);
Engine *session_engine(const session *s);
/* The lock that serialises calls on the session (see call_runner.h), and the thread that
   holds it (0 when none). */
PyThread_type_lock session_lock(const session *s);
unsigned long session_holder(const session *s);
void session_set_holder(session *s, unsigned long thread);
/* The session was given up because its engine did not answer an interrupt (it is dead). */
void session_mark_abandoned(session *s);
int session_abandoned(const session *s);
/* Forgets handle at once and ends its engine once no call uses it any more. -1 with
   "Invalid MATLAB engine handle" set; otherwise engClose's result (0 when deferred). */
int session_close(int handle, int *status);

#endif
