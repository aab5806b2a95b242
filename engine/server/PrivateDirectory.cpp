// The server's scratch directory and the sweep of those left behind by killed servers.
#include "PrivateDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellurix {
namespace {

// tellurix-engine.<pid>.<six random characters>
const char kPrefix[] = "tellurix-engine.";

std::string temporaryBase() {
  const char *base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *) {
  std::remove(path);
  return 0;
}

void removeTree(const std::string &path) {
  ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The pid a directory name of ours carries, or 0 for a name that is not ours.
pid_t ownerPid(const std::string &name) {
  const std::string prefix = kPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  char *end = nullptr;
  const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
  if (pid <= 0 || *end != '.') return 0;
  return static_cast<pid_t>(pid);
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void sweepAbandoned(const std::string &base) {
  DIR *listing = ::opendir(base.c_str());
  if (!listing) return;
  std::vector<std::string> abandoned;
  while (const dirent *entry = ::readdir(listing)) {
    const pid_t pid = ownerPid(entry->d_name);
    if (pid == 0 || !processGone(pid)) continue;
    const std::string path = base + "/" + entry->d_name;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == ::getuid())
      abandoned.push_back(path);
  }
  ::closedir(listing);
  for (const std::string &path : abandoned) removeTree(path);
}

} // namespace

bool PrivateDirectory::create() {
  const std::string base = temporaryBase();
  sweepAbandoned(base);
  std::string pattern = base + "/" + kPrefix + std::to_string(::getpid()) + ".XXXXXX";
  if (!::mkdtemp(&pattern[0])) return false;  // mkdtemp makes it 0700
  _path = pattern;
  return true;
}

void PrivateDirectory::remove() {
  if (_path.empty()) return;
  removeTree(_path);
  _path.clear();
}

} // namespace tellurix
