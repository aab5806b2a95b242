/* Handles are positions in a growing array: handle h lives in slot h - 1, slots are never
   reused, so a stale handle can only ever find an empty slot, never another session. */
#include "handle_table.h"

#include <limits.h>
#include <Python.h>

#include "errors.h"

static Engine **slots;
static int issued;   /* handles given out so far; the next one is issued + 1 */
static int capacity;

int handle_table_reserve(void)
{
    if (issued < capacity)
        return 0;
    if (issued == INT_MAX) {
        /* Handles are never reused, so after INT_MAX of them no session can be started. */
        set_error_formatted(PyExc_RuntimeError, "Unable to start MATLAB engine");
        return -1;
    }
    int grown = capacity < 16 ? 16 : (capacity > INT_MAX / 2 ? INT_MAX : capacity * 2);
    Engine **larger = PyMem_Realloc(slots, (size_t)grown * sizeof *larger);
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

int handle_table_add(Engine *session)
{
    slots[issued] = session;
    return ++issued;
}

Engine *handle_table_find(int handle)
{
    if (handle < 1 || handle > issued || slots[handle - 1] == NULL) {
        set_error_plain("Invalid MATLAB engine handle");
        return NULL;
    }
    return slots[handle - 1];
}

void handle_table_remove(int handle)
{
    if (handle >= 1 && handle <= issued)
        slots[handle - 1] = NULL;
}
