// The server's scratch directory, and the process that removes it after the server.
#include "PrivateDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <ftw.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tellurix {
namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *) {
  std::remove(path);
  return 0;
}

void removeTree(const std::string &path) {
  ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Runs in the remover: waits until every writer of the pipe is gone (the server, ended in
// whatever way), then removes the directory.
[[noreturn]] void removeAfterServer(int lifeline, const std::string &path) {
  // Its own session: a kill of the server's process group leaves it standing. No descriptor
  // of the server's, so nobody waiting on the server's pipes waits on this one.
  ::setsid();
  ::prctl(PR_SET_NAME, "scratch-remover");  // not to be taken for a second server in ps or top
  const int nothing = ::open("/dev/null", O_RDWR);
  if (nothing >= 0)
    for (int fd = 0; fd <= 2; ++fd) ::dup2(nothing, fd);
  ::dup2(lifeline, 3);
  ::close_range(4, ~0U, 0);
  char byte;
  while (::read(3, &byte, 1) != 0 && errno == EINTR) {
  }
  removeTree(path);
  ::_exit(0);
}

// Starts the remover as nobody's child (its parent ends at once), so it never shows among the
// server's or the client's children; returns the pipe end the server keeps, or -1.
int startRemover(const std::string &path) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t middle = ::fork();
  if (middle == 0) {
    if (::fork() == 0) {
      ::close(ends[1]);
      removeAfterServer(ends[0], path);
    }
    ::_exit(0);
  }
  ::close(ends[0]);
  if (middle < 0) {
    ::close(ends[1]);
    return -1;
  }
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  return ends[1];
}

// A new 0700 directory (mkdtemp's mode) under TMPDIR, or under /tmp when TMPDIR is unset or
// unusable, so a stale TMPDIR does not stop the engine; "" when neither works.
std::string makeDirectory() {
  const char *chosen = std::getenv("TMPDIR");
  for (const char *base : {chosen, "/tmp"}) {
    if (!base || !*base) continue;
    std::string pattern = std::string(base) + "/tellurix-engine.XXXXXX";
    if (::mkdtemp(&pattern[0])) return pattern;
  }
  return "";
}

} // namespace

bool PrivateDirectory::create() {
  _path = makeDirectory();
  if (_path.empty()) return false;
  _lifeline = startRemover(_path);
  if (_lifeline < 0) {
    remove();
    return false;
  }
  return true;
}

void PrivateDirectory::remove() {
  if (_path.empty()) return;
  removeTree(_path);
  _path.clear();
}

} // namespace tellurix
