// The shared region: a memfd, grown with ftruncate and followed with mremap on both sides.
#include "SharedRegion.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#define MADV_POPULATE_WRITE 23
#endif
#include <unistd.h>

namespace tellurix {
namespace protocol {

namespace {
// Sizes go in steps of a huge page, so growing by a little does not remap every call.
constexpr std::size_t kStep = std::size_t(2) << 20;
std::size_t roundedUp(std::uint64_t size) {
  return static_cast<std::size_t>((size + kStep - 1) / kStep * kStep);
}
} // namespace

SharedRegion &SharedRegion::operator=(SharedRegion &&other) noexcept {
  if (this != &other) {
    close();
    _fd = other._fd;
    _base = other._base;
    _mapped = other._mapped;
    other._fd = -1;
    other._base = nullptr;
    other._mapped = 0;
  }
  return *this;
}

bool SharedRegion::create() {
  close();
  const int fd = ::memfd_create("tellurix-region", MFD_CLOEXEC);
  if (fd < 0) return false;
  // Above the standard descriptors, so handing it to the server cannot clobber them.
  _fd = fd > 2 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (_fd != fd) ::close(fd);
  return _fd >= 0;
}

void SharedRegion::adopt(int fd) {
  close();
  _fd = fd;
  if (_fd >= 0) ::fcntl(_fd, F_SETFD, FD_CLOEXEC);  // not for Octave's child programs
}

bool SharedRegion::remap(std::size_t bytes) {
  if (bytes == _mapped) return true;
  if (bytes == 0) {
    ::munmap(_base, _mapped);
    _base = nullptr;
    _mapped = 0;
    return true;
  }
  void *moved = _base ? ::mremap(_base, _mapped, bytes, MREMAP_MAYMOVE)
                      : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, _fd, 0);
  if (moved == MAP_FAILED) return false;
  _base = static_cast<char *>(moved);
  _mapped = bytes;
  return true;
}

bool SharedRegion::mapFileSize() {
  struct stat status {};
  if (::fstat(_fd, &status) != 0) return false;
  return remap(static_cast<std::size_t>(status.st_size));
}

char *SharedRegion::reserve(std::uint64_t size) {
  if (!active() || !mapFileSize()) return nullptr;
  if (size > _mapped) {
    const std::size_t wanted = roundedUp(size);
    // fallocate reserves the pages now, so a full /dev/shm fails here and not as SIGBUS.
    if (::ftruncate(_fd, static_cast<off_t>(wanted)) != 0 ||
        ::posix_fallocate(_fd, 0, static_cast<off_t>(wanted)) != 0 || !remap(wanted)) {
      ::ftruncate(_fd, static_cast<off_t>(_mapped));  // as it was
      return nullptr;
    }
    populate(MADV_POPULATE_WRITE);
  }
  return _base;
}

const char *SharedRegion::view(std::uint64_t size) {
  const std::size_t before = _mapped;
  if (!active() || !mapFileSize() || size > _mapped) return nullptr;
  if (_mapped > before) populate(MADV_POPULATE_READ);
  return _base;
}

void SharedRegion::populate(int advice) {
  // Page tables filled in one call rather than a fault per page; where the kernel cannot
  // (before Linux 5.14), the pages simply fault in as they are used.
  ::madvise(_base, _mapped, advice);
}

void SharedRegion::trim() {
  if (!active() || _mapped <= kKeptBytes) return;
  // All of it: the first kKeptBytes were touched by the large frame, not by the values that
  // fit, so keeping them would only hold memory a session may never use again.
  if (::ftruncate(_fd, 0) == 0) remap(0);
}

void SharedRegion::close() {
  if (_base) ::munmap(_base, _mapped);
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  _base = nullptr;
  _mapped = 0;
}

} // namespace protocol
} // namespace tellurix
