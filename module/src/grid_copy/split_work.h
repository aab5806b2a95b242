/* Shares a long loop out among the machine's cores. */
#ifndef TELLURIX_SPLIT_WORK_H
#define TELLURIX_SPLIT_WORK_H

#include <stddef.h>

typedef void range_work(void *context, size_t begin, size_t end);

/* Calls work(context, begin, end) on ranges that together cover [0, count) once, each a
   multiple of granule long but the last. When `bytes` (what the whole loop moves) is large
   enough to repay starting threads, up to one thread per online core takes ranges as it
   finishes the last, the caller among them; otherwise the caller does it all in one call.
   work runs on any thread, so it must not touch Python objects. */
void split_work(range_work *work, void *context, size_t count, size_t granule, size_t bytes);

#endif
