// Waiting until a process's other threads are asleep, before it forks.
#ifndef TELLURIX_ENGINE_SETTLEDTHREADS_H
#define TELLURIX_ENGINE_SETTLEDTHREADS_H

#include <chrono>

namespace tellurix {

// Waits until every thread of this process but the caller sleeps in sigwait, or until the
// limit passes; true when they do.
//
// Octave's signal watcher is such a thread, started at Octave's start. A fork while it is
// still getting started could copy a lock it holds for that start into the child, where
// nobody ever releases it: AddressSanitizer's allocator, for one, frees and allocates while a
// thread starts and takes no care over forks.
bool waitUntilOtherThreadsWaitForSignals(std::chrono::milliseconds limit);

} // namespace tellurix

#endif
