// The server's scratch directory; ScratchRemover.cpp tidies up after the server.
#include "PrivateDirectory.h"

#include "ScratchRemover.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellurix {
namespace {

const char kDirectoryPattern[] = "tellurix-engine.XXXXXX";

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

bool PrivateDirectory::create(int removerService) {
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
  if (removerService >= 0) _lifeline = enrolWithRemoverService(removerService, _fd, _path);
  if (_lifeline < 0) _lifeline = startRemover(_fd, _path);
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
