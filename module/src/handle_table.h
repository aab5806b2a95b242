/* Live engine sessions keyed by the small integers Python code holds as handles. */
#ifndef TELLURIX_HANDLE_TABLE_H
#define TELLURIX_HANDLE_TABLE_H

#include "engine.h"

/* Makes room for one more session; -1 with an exception set when there is none. */
int handle_table_reserve(void);
/* Files a started session under the next unused handle (call handle_table_reserve first). */
int handle_table_add(Engine *session);
/* The live session of handle, or NULL with "Invalid MATLAB engine handle" set. */
Engine *handle_table_find(int handle);
/* Forgets handle; it is never given out again. */
void handle_table_remove(int handle);

#endif
