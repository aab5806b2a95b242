/* What the engine's client, its server and the tellurix module must agree on, each named
   once. Plain C, so the module includes the very file both C++ sides do. */
#ifndef TELLURIX_WIRE_ENGINEFACTS_H
#define TELLURIX_WIRE_ENGINEFACTS_H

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

/* The longest workspace or field name (Octave's namelengthmax). */
#define TELLURIX_MAX_NAME_LENGTH 63

#endif
