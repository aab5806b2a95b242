/* Threads are started for one loop and joined at its end: a large copy takes milliseconds,
   starting a thread tens of microseconds. Ranges are handed out as threads ask for them, so a
   thread that the scheduler holds back leaves its share to the others. Helpers block every
   signal, so signals still reach the thread that runs the interpreter. */
#include "split_work.h"

#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <unistd.h>

/* Measured on two cores: a second thread takes a transpose of 8 MB from 15 to 19 GB/s when
   the other core is free, one of 32 MB from 10 to 18; with less than 4 MB for each thread it
   gains nothing. */
#define BYTES_PER_THREAD ((size_t)4 << 20)
/* Ranges per thread: enough that one thread held back by the scheduler leaves little undone. */
enum { RANGES_PER_THREAD = 8, MOST_THREADS = 64 };

typedef struct {
    range_work *work;
    void *context;
    size_t count, range;
    atomic_size_t next;
} shared_loop;

static void *take_ranges(void *argument)
{
    shared_loop *loop = argument;
    for (;;) {
        size_t begin = atomic_fetch_add(&loop->next, loop->range);
        if (begin >= loop->count)
            return NULL;
        size_t end = loop->count - begin < loop->range ? loop->count : begin + loop->range;
        loop->work(loop->context, begin, end);
    }
}

static size_t thread_count(size_t count, size_t granule, size_t bytes)
{
    size_t threads = bytes / BYTES_PER_THREAD;
    if (threads > count / granule)
        threads = count / granule;
    if (threads <= 1)
        return 1; /* before sysconf, which reads a file: small copies take less time than that */
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores > 0 && threads > (size_t)cores)
        threads = (size_t)cores;
    return threads < MOST_THREADS ? threads : MOST_THREADS;
}

void split_work(range_work *work, void *context, size_t count, size_t granule, size_t bytes)
{
    size_t threads = thread_count(count, granule, bytes);
    if (threads <= 1) {
        if (count > 0)
            work(context, 0, count);
        return;
    }
    size_t granules = (count / threads / RANGES_PER_THREAD + granule - 1) / granule;
    shared_loop loop = {.work = work, .context = context, .count = count,
                        .range = (granules ? granules : 1) * granule};
    atomic_init(&loop.next, 0);

    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t helpers[MOST_THREADS];
    size_t started = 0;
    while (started + 1 < threads &&
           pthread_create(&helpers[started], NULL, take_ranges, &loop) == 0)
        ++started;
    pthread_sigmask(SIG_SETMASK, &previous, NULL);

    take_ranges(&loop);
    for (size_t k = 0; k < started; ++k)
        pthread_join(helpers[k], NULL);
}
