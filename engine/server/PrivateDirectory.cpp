// The server's scratch directory, and the process that tidies up after the server.
#include "PrivateDirectory.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tellurix {
namespace {

const char kDirectoryPattern[] = "tellurix-engine.XXXXXX";
// Where the remover keeps the directory open.
constexpr int kRemoverDirectoryFd = 4;

// Replaces the last "XXXXXX" in name with random letters and digits.
void fillRandom(std::string &name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t at = name.rfind("XXXXXX");
  if (at == std::string::npos) return;
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    for (unsigned char &byte : bytes) byte = static_cast<unsigned char>(std::rand());
  for (std::size_t k = 0; k < sizeof bytes; ++k)
    name[at + k] = letters[bytes[k] % (sizeof letters - 1)];
}

// Empties the directory open as fd, never following a link; depth-first.
void emptyDirectory(int fd) {
  const int listing = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR *entries = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!entries) {
    if (listing >= 0) ::close(listing);
    return;
  }
  ::rewinddir(entries);
  while (dirent *entry = ::readdir(entries)) {
    const char *name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (::unlinkat(fd, name, 0) == 0) continue;
    const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    emptyDirectory(inner);
    ::close(inner);
    ::unlinkat(fd, name, AT_REMOVEDIR);
  }
  ::closedir(entries);
}

// Empties the directory open as fd and removes it from path, if path still names it.
void removeDirectory(int fd, const std::string &path) {
  emptyDirectory(fd);
  struct stat held {}, named {};
  if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    ::rmdir(path.c_str());
}

// Runs in the remover: waits until every writer of the pipe is gone (the server, ended in
// whatever way), then ends the server's process group (0: none to end) and removes the
// directory.
[[noreturn]] void removeAfterServer(int lifeline, int directory, const std::string &path,
                                    pid_t group) {
  // Its own session: a kill of the server's process group leaves it standing. No descriptor
  // of the server's, so nobody waiting on the server's pipes waits on this one.
  ::setsid();
  ::prctl(PR_SET_NAME, "scratch-remover");  // not to be taken for a second server in ps or top
  const int nothing = ::open("/dev/null", O_RDWR);
  if (nothing >= 0)
    for (int fd = 0; fd <= 2; ++fd) ::dup2(nothing, fd);
  // Out of the way of fd 3 and 4 first, whichever numbers the two have now.
  const int movedLifeline = ::fcntl(lifeline, F_DUPFD, kRemoverDirectoryFd + 1);
  const int movedDirectory = ::fcntl(directory, F_DUPFD, kRemoverDirectoryFd + 1);
  ::dup2(movedLifeline, 3);
  ::dup2(movedDirectory, kRemoverDirectoryFd);
  ::close_range(kRemoverDirectoryFd + 1, ~0U, 0);
  char byte;
  while (::read(3, &byte, 1) != 0 && errno == EINTR) {
  }
  // First, so nothing writes into the directory while it goes.
  if (group > 0) ::kill(-group, SIGKILL);
  removeDirectory(kRemoverDirectoryFd, path);
  ::_exit(0);
}

// Starts the remover as nobody's child (its parent ends at once), so it never shows among the
// server's or the client's children; returns the pipe end the server keeps, or -1.
int startRemover(int directory, const std::string &path) {
  // The group is ended only when it is the server's own: one a shell made for a pipeline the
  // server is part of holds other processes.
  const pid_t group = ::getpgrp() == ::getpid() ? ::getpid() : 0;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t middle = ::fork();
  if (middle == 0) {
    if (::fork() == 0) {
      ::close(ends[1]);
      removeAfterServer(ends[0], directory, path, group);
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

// Characters that mean nothing to a shell, to gnuplot or to Octave's print in a path.
bool safeCharacters(const std::string &path) {
  for (const char c : path)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+", c))) return false;
  return true;
}

// Nobody but the user (or root) can replace what is in it: theirs, and writable by nobody
// else unless sticky (then others cannot move what is not theirs).
bool trustedDirectory(const struct stat &status) {
  return S_ISDIR(status.st_mode) && (status.st_uid == ::geteuid() || status.st_uid == 0) &&
         (!(status.st_mode & (S_IWGRP | S_IWOTH)) || (status.st_mode & S_ISVTX));
}

// The resolved form of base when it is a place for a private directory, else "".
std::string trustedPlace(const char *base) {
  if (!base || base[0] != '/') return "";
  char resolved[PATH_MAX];
  if (!::realpath(base, resolved) || !safeCharacters(resolved)) return "";
  const std::string path(resolved);
  // Every directory from / down: any of them others could change could be swapped whole.
  for (std::size_t end = 0; end != std::string::npos; end = path.find('/', end + 1)) {
    const std::string prefix = end == 0 ? "/" : path.substr(0, end);
    struct stat status {};
    if (::lstat(prefix.c_str(), &status) != 0 || !trustedDirectory(status)) return "";
  }
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !trustedDirectory(status)) return "";
  return path == "/" ? "" : path;
}

} // namespace

std::string PrivateDirectory::trustedBase() {
  for (const char *base : {static_cast<const char *>(std::getenv("TMPDIR")), "/tmp", "/var/tmp"}) {
    const std::string place = trustedPlace(base);
    if (!place.empty()) return place;
  }
  return "";
}

bool PrivateDirectory::create() {
  const std::string base = trustedBase();
  if (base.empty()) return false;
  const int parent = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parent < 0) return false;
  std::string name;
  for (int attempt = 0; attempt < 100 && _fd < 0; ++attempt) {
    name = kDirectoryPattern;
    fillRandom(name);
    if (::mkdirat(parent, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    _fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  ::close(parent);
  if (_fd < 0) return false;
  _path = base + "/" + name;
  _lifeline = startRemover(_fd, _path);
  if (_lifeline < 0) {
    remove();
    return false;
  }
  return true;
}

void PrivateDirectory::remove() {
  if (_fd < 0) return;
  removeDirectory(_fd, _path);
  ::close(_fd);
  _fd = -1;
  _path.clear();
}

int PrivateDirectory::createFile(std::string &name) const {
  const std::string pattern = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = pattern;
    fillRandom(name);
    const int fd = ::openat(_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool PrivateDirectory::createSubdirectory(const std::string &name) const {
  return ::mkdirat(_fd, name.c_str(), 0700) == 0;
}

bool PrivateDirectory::stillHolds(const std::string &name, int fd) const {
  struct stat named {}, held {};
  return ::fstatat(_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

void PrivateDirectory::removeFile(const std::string &name) const {
  ::unlinkat(_fd, name.c_str(), 0);
}

} // namespace tellurix
