// The inherited state of the calling thread, as one comparable text.
#include "CallerState.h"
#include "ProcFile.h"

#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

namespace tellurix {
namespace {

// The lines of /proc/thread-self/status a child inherits: the rest (memory use, state,
// counters) changes of itself.
constexpr const char *kInheritedStatus[] = {
    "Umask:",      "Uid:",          "Gid:",         "Groups:",          "CapInh:",
    "CapPrm:",     "CapEff:",       "CapBnd:",      "CapAmb:",          "NoNewPrivs:",
    "Seccomp:",    "Seccomp_filters:", "Cpus_allowed_list:", "Mems_allowed_list:"};

bool inherited(const char *line) {
  // Keys are matched as prefixes. "Seccomp:" does not match a "Seccomp_filters:" line, because the
  // two differ at the eighth character, so that line needs its own entry.
  for (const char *key : kInheritedStatus)
    if (std::strncmp(line, key, std::strlen(key)) == 0) return true;
  return false;
}

} // namespace

std::string callerState() {
  char cwd[4096];
  // When getcwd fails, the line is left empty but is still written, so the fields after it keep
  // their places.
  std::string state = ::getcwd(cwd, sizeof cwd) ? cwd : "";
  state += '\n';
  const std::string status = readProcFile("/proc/thread-self/status");
  // at is the start of each line. Only lines with an inherited key are kept, in the order the
  // kernel writes them.
  for (std::size_t at = 0; at < status.size();) {
    std::size_t end = status.find('\n', at);
    if (end == std::string::npos) end = status.size();
    if (inherited(status.c_str() + at)) state.append(status, at, end - at).append("\n");
    at = end + 1;
  }
  // Every resource limit is written by number, soft value then hard value, so two states line up
  // field by field.
  for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
    rlimit limit{};
    ::getrlimit(static_cast<__rlimit_resource>(resource), &limit);
    char text[64];
    std::snprintf(text, sizeof text, "limit %d %llu %llu\n", resource,
                  static_cast<unsigned long long>(limit.rlim_cur),
                  static_cast<unsigned long long>(limit.rlim_max));
    state += text;
  }
  state += "nice " + std::to_string(::getpriority(PRIO_PROCESS, 0)) + "\n";
  // The adjustment is appended exactly as it is read from the file.
  state += "oom " + readProcFile("/proc/self/oom_score_adj");
  return state;
}

} // namespace tellurix
