// The scratch directory's remover: one for a started server, one service for a template's
// spares.
#include "ScratchRemover.h"

#include "SpareMessages.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tellurix {
namespace {

// Where a remover keeps its pipe (or the service its socket) and the directory.
constexpr int kRemoverInputFd = 3;
constexpr int kRemoverDirectoryFd = 4;
// What a remover shows in ps: not to be taken for a second server.
constexpr const char kRemoverName[] = "scratch-remover";

constexpr std::uint32_t kEnrolMagic = 0x54535244;  // "TSRD"

// Spare to remover service; attached: the pipe's read end, then the directory.
struct Enrolment {
  std::uint32_t magic{kEnrolMagic};
  std::int32_t group{0};  // the process group to end with the server; 0: none
  char path[PATH_MAX]{};
};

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

// The group is ended only when it is the caller's own: one a shell made for a pipeline the
// server is part of holds other processes.
pid_t ownGroup() { return ::getpgrp() == ::getpid() ? ::getpid() : 0; }

// What the server's death means for the directory: its group ends first, so nothing writes
// into the directory while it goes.
void tidyAfter(pid_t group, int directory, const std::string &path) {
  if (group > 0) ::kill(-group, SIGKILL);
  removeDirectory(directory, path);
}

enum class Side { Failed, Caller, Remover };

// Forks a remover that is nobody's child (its parent ends at once), so it never shows among
// the server's or the client's children. In the remover, keep is moved to kRemoverInputFd
// and directory, if given, to kRemoverDirectoryFd, and every other descriptor is closed.
Side forkRemover(int keep, int directory) {
  const pid_t middle = ::fork();
  if (middle < 0) return Side::Failed;
  if (middle > 0) {
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    return Side::Caller;
  }
  if (::fork() != 0) ::_exit(0);
  // Its own session: a kill of the server's process group leaves it standing. No descriptor
  // of the server's, so nobody waiting on the server's pipes waits on this one.
  ::setsid();
  ::prctl(PR_SET_NAME, kRemoverName);
  const int nothing = ::open("/dev/null", O_RDWR);
  if (nothing >= 0)
    for (int fd = 0; fd <= 2; ++fd) ::dup2(nothing, fd);
  // Out of the way of fd 3 and 4 first, whichever numbers the two have now.
  const int movedKeep = ::fcntl(keep, F_DUPFD, kRemoverDirectoryFd + 1);
  const int movedDirectory = directory >= 0 ? ::fcntl(directory, F_DUPFD, kRemoverDirectoryFd + 1) : -1;
  ::dup2(movedKeep, kRemoverInputFd);
  int lastKept = kRemoverInputFd;
  if (movedDirectory >= 0) {
    ::dup2(movedDirectory, kRemoverDirectoryFd);
    lastKept = kRemoverDirectoryFd;
  }
  ::close_range(lastKept + 1, ~0U, 0);
  return Side::Remover;
}

struct Enrolled {
  int lifeline;
  int directory;
  std::string path;
  pid_t group;
};

// The service's life: takes directories on its socket and tidies after each server whose
// pipe closes; ends when the socket has closed and nothing is left to tidy. Once the client
// ends, so do the servers of its sessions.
[[noreturn]] void serveRemovals(int socket, int client) {
  std::vector<Enrolled> enrolled;
  bool listening = true;
  bool clientEnded = false;  // then a server whose enrolment was still queued ends on arrival
  while (listening || !enrolled.empty()) {
    std::vector<pollfd> watched;
    for (const Enrolled &entry : enrolled) watched.push_back({entry.lifeline, POLLIN, 0});
    if (listening) watched.push_back({socket, POLLIN, 0});
    if (client >= 0) watched.push_back({client, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ::_exit(1);
    }
    if (client >= 0 && watched.back().revents) {
      for (const Enrolled &entry : enrolled)
        if (entry.group > 0) ::kill(-entry.group, SIGKILL);
      ::close(client);
      client = -1;
      clientEnded = true;
      watched.pop_back();
    } else if (client >= 0) {
      watched.pop_back();
    }
    // Back to front, so erasing keeps the earlier entries' places in watched.
    for (std::size_t k = enrolled.size(); k-- > 0;) {
      if (!watched[k].revents) continue;
      Enrolled &entry = enrolled[k];
      tidyAfter(entry.group, entry.directory, entry.path);
      ::close(entry.lifeline);
      ::close(entry.directory);
      enrolled.erase(enrolled.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (!listening || !watched.back().revents) continue;
    Enrolment enrolment;
    std::vector<int> fds;
    const int got = spare::receiveWithDescriptors(socket, &enrolment, sizeof enrolment, fds, 2);
    if (got == 0) {
      listening = false;  // the template and every spare not yet enrolled are gone
      ::close(socket);
    } else if (got == 1 && enrolment.magic == kEnrolMagic && fds.size() == 2 &&
               ::memchr(enrolment.path, '\0', sizeof enrolment.path)) {
      enrolled.push_back({fds[0], fds[1], enrolment.path, enrolment.group});
      if (clientEnded && enrolment.group > 0) ::kill(-enrolment.group, SIGKILL);
    } else {
      spare::closeAll(fds);
    }
  }
  ::_exit(0);
}

} // namespace

void removeDirectory(int fd, const std::string &path) {
  emptyDirectory(fd);
  struct stat held {}, named {};
  if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    ::rmdir(path.c_str());
}

int startRemover(int directory, const std::string &path) {
  const pid_t group = ownGroup();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const Side side = forkRemover(ends[0], directory);
  if (side == Side::Remover) {
    // Waits until every writer of the pipe is gone: the server, ended in whatever way.
    char byte;
    while (::read(kRemoverInputFd, &byte, 1) != 0 && errno == EINTR) {
    }
    tidyAfter(group, kRemoverDirectoryFd, path);
    ::_exit(0);
  }
  ::close(ends[0]);
  if (side == Side::Caller) return ends[1];
  ::close(ends[1]);
  return -1;
}

int startRemoverService(int client) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  // The client's pidfd takes the place a remover keeps its directory in.
  const Side side = forkRemover(ends[1], client);
  if (side == Side::Remover) serveRemovals(kRemoverInputFd, client >= 0 ? kRemoverDirectoryFd : -1);
  ::close(ends[1]);
  if (side == Side::Caller) return ends[0];
  ::close(ends[0]);
  return -1;
}

int enrolWithRemoverService(int service, int directory, const std::string &path) {
  Enrolment enrolment;
  if (path.size() >= sizeof enrolment.path) return -1;
  std::memcpy(enrolment.path, path.c_str(), path.size() + 1);
  enrolment.group = ownGroup();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const int handed[] = {ends[0], directory};
  const bool sent = spare::sendWithDescriptors(service, &enrolment, sizeof enrolment, handed, 2);
  ::close(ends[0]);
  if (sent) return ends[1];
  ::close(ends[1]);
  return -1;
}

} // namespace tellurix
