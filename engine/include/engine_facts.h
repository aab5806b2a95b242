/* What the engine's client, its server, a program and the tellurix module agree on, each
   defined once. Plain C, included by engine.h, so the module, a program and both C++ sides
   read this very file. */
#ifndef TELLURIX_ENGINE_FACTS_H
#define TELLURIX_ENGINE_FACTS_H

/* The version of the engine and of the tellurix module and package. CMake and setup.py read
   it through cmake/TellurixVersion.cmake. */
#define TELLURIX_VERSION "1.1"

/* Limits every session keeps. Values nested deeper than ENG_MAX_DEPTH levels of cells and
   structs, and calls with more than ENG_MAX_CALL_VALUES arguments or results, are refused. */
#define ENG_MAX_DEPTH 256
#define ENG_MAX_CALL_VALUES 4096
/* The longest workspace or field name (Octave's namelengthmax). */
#define TELLURIX_MAX_NAME_LENGTH 63

/* Environment the client reads at engOpen. */
#define TELLURIX_ENV_TRANSPORT "TELLURIX_TRANSPORT"     /* TELLURIX_TRANSPORT_PIPE: no region */
#define TELLURIX_TRANSPORT_PIPE "pipe"
#define TELLURIX_ENV_START_TIMEOUT "TELLURIX_START_TIMEOUT" /* seconds to wait for Hello */
#define TELLURIX_ENV_IDLE_ENGINES "TELLURIX_IDLE_ENGINES"   /* spares kept ready, 0 to the most */
#define TELLURIX_MAX_IDLE_ENGINES 16

/* Environment the client sets for a local server, which takes both out of its own. */
#define TELLURIX_ENV_PARENT_PID "TELLURIX_PARENT_PID"       /* whose death ends the server */
#define TELLURIX_ENV_SHARED_REGION_FD "TELLURIX_SHARED_REGION_FD"
#define TELLURIX_SERVER_REGION_FD 3                          /* where the region is handed over */

/* Octave's error identifiers that a reply carries and callers act on. */
#define TELLURIX_ID_UNDEFINED "Octave:undefined-function"   /* no such variable or output */
#define TELLURIX_ID_INTERRUPTED "Octave:interrupted"
#define TELLURIX_ID_INVALID_CALL "Octave:invalid-fun-call"
#define TELLURIX_ID_BAD_ALLOC "Octave:bad-alloc"

/* The builtin the server defines for its clients: every open figure as PNG bytes. */
#define TELLURIX_FIGURES_FUNCTION "__engine_figures__"

/* A thread that waits on the engine (a call's reply, the session lock, a spare, the input
   while a statement runs) wakes at least this often to check for a break or its end. */
#define TELLURIX_WAIT_SLICE_MS 20

#endif
