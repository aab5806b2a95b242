/* Engine API: a session with an engine process that evaluates Octave statements.
   Our own declarations of the calls the tellurix module makes, plus a few of our own. */
#ifndef TELLURIX_ENGINE_H
#define TELLURIX_ENGINE_H

#include "engine_facts.h"
#include "matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct engine Engine;

/* Starts a session. NULL or "": the engine server installed beside this library;
   a bare host name: that server on the host, over ssh; anything else: run as a command
   line whose standard input and output speak the engine protocol. NULL on failure. */
Engine *engOpen(const char *startcmd);
/* Our own: engOpen whose wait for the engine's greeting asks check(context) as the break
   check of engSetBreakCheck does; the first break gives the start up (NULL). */
Engine *engOpenBreakable(const char *startcmd, int (*check)(void *context), void *context);
/* Ends the session and reaps the engine process; 0 on success. Frees ep either way. */
int engClose(Engine *ep);
/* Runs statement text; 0 when the engine ran it (whether or not the statement failed),
   non-zero when the engine is gone or the channel broke. */
int engEvalString(Engine *ep, const char *string);
/* A new copy of a workspace variable, or NULL when it is missing or the engine is gone
   (engLastError says which). Values of every class arrive whole (cells and structs with
   everything inside); function handles and objects arrive as their class and shape only. */
mxArray *engGetVariable(Engine *ep, const char *name);
/* Copies array into the workspace under name (the caller keeps array); 0 on success. */
int engPutVariable(Engine *ep, const char *name, const mxArray *array);
/* From now on, the text each engEvalString prints is kept in buffer (NUL-terminated,
   cut to buflen - 1 bytes); NULL turns that off. 0 on success. */
int engOutputBuffer(Engine *ep, char *buffer, int buflen);

/* Our own: calls function with nargin arguments (the caller keeps them; nothing is written
   into the workspace) and stores its first nargout results, new arrays the caller
   destroys, in results. 0 on success; non-zero when the function failed, a value could
   not travel or the engine is gone (engLastError says which; results are then untouched). */
int engCallFunction(Engine *ep, const char *function, int nargout, int nargin,
                    const mxArray *const *arguments, mxArray **results);
/* Our own: the limits every session keeps, ENG_MAX_DEPTH and ENG_MAX_CALL_VALUES, are in
   engine_facts.h. */

/* Our own: what the last engEvalString or engCallFunction printed (length bytes,
   NUL-terminated), and the message and identifier of the last call's error (eval, get,
   put or call; "" when it had none). Valid until the next call on ep. */
const char *engLastOutput(Engine *ep, size_t *length);
/* Our own: gives back the memory the last call's output takes (engLastOutput is "" after),
   for a caller that took the output as it came through engSetOutputCallback. */
void engForgetOutput(Engine *ep);
const char *engLastError(Engine *ep);
const char *engLastErrorIdentifier(Engine *ep);
/* Our own: non-zero while the engine process is alive and the channel works. */
int engIsAlive(Engine *ep);
/* Our own: the engine server's process id on its host, as it reported it; 0 once the
   session is dead. */
long engServerPid(Engine *ep);
/* Our own: while a call on ep waits on the engine, check(context) is called every
   TELLURIX_WAIT_SLICE_MS (20 ms) or so, and as soon as a signal interrupts the wait. A
   non-zero result breaks the wait: the first asks the engine to interrupt the running
   statement (the call then returns as usual, the statement failed with "interrupted"); a
   second one in the same call gives the engine up: it is killed, the call fails and the
   session is dead. NULL turns checking off. */
void engSetBreakCheck(Engine *ep, int (*check)(void *context), void *context);
/* Our own: while engEvalString runs, what the statement prints is handed to
   onOutput(text, length, context) as it arrives, from the calling thread, in pieces of whole
   lines where the engine can (the same text still makes up engLastOutput). NULL: none. */
void engSetOutputCallback(Engine *ep,
                          void (*onOutput)(const char *text, size_t length, void *context),
                          void *context);
/* Our own: non-zero when the last call on ep asked the engine to interrupt its statement. */
int engWasInterrupted(Engine *ep);
/* Our own: -1 when ep's large values travel through the pipes (a remote or command-line
   server, TELLURIX_TRANSPORT=pipe, or a dead session); otherwise the bytes of the memory
   region it shares with its local server that are mapped in this process now (0 before the
   first large value). */
long long engSharedRegionBytes(Engine *ep);
/* Ours: a real or complex double m-by-n matrix whose data lies in the memory ep shares with
   its local server, so engPutVariable sends it without copying it again. NULL when ep has no
   such memory or the matrix is small (make one with mxCreateDoubleMatrix then). Its data is
   not initialised and stays valid only until the next call on ep other than engPutVariable
   of this matrix: fill it, put it, destroy it, all within one hold of the session. */
mxArray *engMatrixInSharedMemory(Engine *ep, mwSize m, mwSize n, mxComplexity complexity);
/* Ours: engGetVariable whose numeric data may stay in the memory ep shares with its local
   server instead of being copied out: valid only until the next call on ep, so read it and
   destroy the array before then. */
mxArray *engGetVariableInSharedMemory(Engine *ep, const char *name);

/* Ours: how many spare engines this process may keep ready for local sessions (engOpen(NULL)
   or ""): servers forked, before anyone asks, from a template server that started Octave
   once, so such an open costs milliseconds. They appear with the process's second local
   session, or at engWarmUp, and die with the process. The count starts as
   TELLURIX_IDLE_ENGINES (default 1); 0 ends them and keeps them off. 0 on success, 1 for a
   count below 0 or above 16. */
int engSetIdleEngines(int count);
int engIdleEngines(void);
/* Ours: starts the spare engines now, without waiting for them, unless the count is 0. */
int engWarmUp(void);

#ifdef __cplusplus
}
#endif

#endif
