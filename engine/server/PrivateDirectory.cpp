// The server's scratch directory, and the process that removes it after the server.
#include "PrivateDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tellurix {
namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *) {
  std::remove(path);
  return 0;
}

void removeTree(const std::string &path) {
  ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The remover: a shell, in a session of its own (a kill of the server's process group leaves it
// standing), that waits until every writer of the pipe on its fd 3 is gone (the server, ended
// in whatever way), then removes the directory named in $0 without following links, if the
// server has not. It runs in
// the background of a first shell that ends at once, so it is nobody's child and never shows
// among the server's or the client's children. Spawned, not forked: a fork would copy the
// server's page tables, and every page the server wrote afterwards would be copied again.
const char kRemoverScript[] =
    "(while read -r _ <&3; do :; done; [ ! -e \"$0\" ] || exec /bin/rm -rf -- \"$0\") &";

// Starts the remover; returns the pipe end the server keeps, or -1.
int startRemover(const std::string &path) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 3);
  posix_spawn_file_actions_addclosefrom_np(&actions, 4);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Named so it is not taken for a second server in ps or top.
  const char *argv[] = {"scratch-remover", "-c", kRemoverScript, path.c_str(), nullptr};
  pid_t shell = -1;
  const int failed = posix_spawn(&shell, "/bin/sh", &actions, &attributes,
                                 const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (failed) {
    ::close(ends[1]);
    return -1;
  }
  while (::waitpid(shell, nullptr, 0) < 0 && errno == EINTR) {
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
