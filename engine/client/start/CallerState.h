// What a process this thread starts now inherits of it, written out so that two moments can
// be compared: a spare forked from a template made earlier carries the template's.
#ifndef TELLURIX_ENGINE_CALLERSTATE_H
#define TELLURIX_ENGINE_CALLERSTATE_H

#include <string>

namespace tellurix {

// The working directory, umask, credentials and capabilities, no_new_privs and seccomp,
// resource limits, nice value, CPU and memory affinity and OOM score adjustment of the
// calling thread (several are per thread on Linux, and a server is started from it).
std::string callerState();

} // namespace tellurix

#endif
