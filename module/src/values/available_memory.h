/* Whether a value fits in the memory the machine has left, asked before the engine's shared
   region or a matrix grows to hold it: memory that no /dev/shm limit bounds, and that the
   kernel would otherwise win back by killing processes. */
#ifndef TELLURIX_AVAILABLE_MEMORY_H
#define TELLURIX_AVAILABLE_MEMORY_H

#include <Python.h>

/* 1 when a value of bytes fits in the memory available now (the kernel's MemAvailable, or
   what the process's memory cgroup has left when that is less), else 0. Values under 64 MiB
   always fit: reading the kernel's figures would cost more than they do. */
int fits_in_memory(size_t bytes);
/* Sets MemoryError saying how much a value of bytes needs and how much there is. */
void raise_beyond_memory(size_t bytes);

#endif
