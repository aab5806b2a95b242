// The shared region: a memfd sealed against shrinking, grown with ftruncate and fallocate,
// its pages given back by punching holes.
#include "SharedRegion.h"

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#define MADV_POPULATE_WRITE 23
#endif

namespace tellurix {
namespace protocol {

namespace {
// Sizes go in steps of a huge page, so growing by a little does not remap every call.
constexpr std::size_t kStep = std::size_t(2) << 20;
std::size_t roundedUp(std::uint64_t size) {
  return static_cast<std::size_t>((size + kStep - 1) / kStep * kStep);
}

// The start of the page that offset lies in (madvise wants page-aligned starts).
std::size_t pageStart(std::size_t offset) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return offset / page * page;
}

std::size_t fileSize(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
}

// Page tables filled in one call rather than a fault per page; where the kernel cannot
// (before Linux 5.14), the pages simply fault in as they are used.
void populate(char *start, std::size_t bytes, int advice) { ::madvise(start, bytes, advice); }
} // namespace

SharedRegion &SharedRegion::operator=(SharedRegion &&other) noexcept {
  if (this != &other) {
    close();
    // The mapping and descriptor change hands: the moved-from region lets go without
    // unmapping or closing them.
    _fd = std::exchange(other._fd, -1);
    _base = std::exchange(other._base, nullptr);
    _mapped = std::exchange(other._mapped, 0);
    _ready = std::exchange(other._ready, 0);
    _largeFrame = std::exchange(other._largeFrame, false);
    _grown = std::exchange(other._grown, false);
    _keptEnd = std::exchange(other._keptEnd, 0);
  }
  return *this;
}

bool SharedRegion::create() {
  close();
  const int fd = ::memfd_create("tellurix-region", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  // Above the standard descriptors, so handing it to the server cannot clobber them.
  _fd = fd > 2 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (_fd != fd) ::close(fd);
  // A shrunk file would turn reads of what is still mapped into SIGBUS.
  if (_fd >= 0 && ::fcntl(_fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) close();
  return _fd >= 0;
}

void SharedRegion::adopt(int fd, int lowestFd) {
  close();
  if (fd < 0) return;
  // Close-on-exec: not for Octave's child programs.
  _fd = ::fcntl(fd, F_DUPFD_CLOEXEC, lowestFd);
  ::close(fd);
}

bool SharedRegion::mapAtLeast(std::size_t bytes) {
  if (bytes <= _mapped) return true;
  void *moved = _base ? ::mremap(_base, _mapped, bytes, MREMAP_MAYMOVE)
                      : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, _fd, 0);
  if (moved == MAP_FAILED) return false;
  _base = static_cast<char *>(moved);
  _mapped = bytes;
  return true;
}

char *SharedRegion::reserve(std::uint64_t size) {
  if (!active()) return nullptr;
  const std::size_t wanted = roundedUp(size);
  if (wanted > _ready) {
    // fallocate reserves the pages now, so a full /dev/shm fails here and not as SIGBUS.
    if ((fileSize(_fd) < wanted && ::ftruncate(_fd, static_cast<off_t>(wanted)) != 0) ||
        ::fallocate(_fd, 0, static_cast<off_t>(_ready), static_cast<off_t>(wanted - _ready)) != 0 ||
        !mapAtLeast(wanted))
      return nullptr;
    populate(_base + pageStart(_ready), wanted - pageStart(_ready), MADV_POPULATE_WRITE);
    _ready = wanted;
  }
  return _base;
}

void *SharedRegion::roomForData(std::uint64_t size) {
  if (!active() || size < kFrameThreshold) return nullptr;
  char *base = reserve(kDataOffset + size);
  return base ? base + kDataOffset : nullptr;
}

bool SharedRegion::holds(const void *data, std::size_t size) const {
  const char *start = static_cast<const char *>(data);
  return _base && start >= _base && start <= _base + _mapped &&
         size <= static_cast<std::size_t>(_base + _mapped - start);
}

std::uint64_t SharedRegion::offsetOf(const void *data) const {
  return static_cast<std::uint64_t>(static_cast<const char *>(data) - _base);
}

const char *SharedRegion::view(std::uint64_t offset, std::uint64_t size) {
  const std::size_t file = active() ? fileSize(_fd) : 0;
  if (!active() || offset > file || size > file - offset) return nullptr;
  const std::size_t wanted = static_cast<std::size_t>(offset + size);
  if (wanted > _ready) {
    if (!mapAtLeast(std::min(roundedUp(wanted), file))) return nullptr;
    populate(_base + pageStart(_ready), wanted - pageStart(_ready), MADV_POPULATE_READ);
    _ready = wanted;
  }
  return _base + offset;
}

void SharedRegion::noteFrame(std::uint64_t size, std::uint64_t end) {
  if (size <= kKeptBytes) {
    _keptEnd = std::max(_keptEnd, roundedUp(end));
    return;
  }
  _largeFrame = true;
  _grown = true;
}

void SharedRegion::endExchange(bool givesPagesBack) {
  if (_largeFrame) {
    _largeFrame = false;
    return;
  }
  if (!_grown) return;
  _grown = false;
  // The part the smaller frames use stays: the large frame only wrote over it.
  forgetAbove(_keptEnd);
  const std::size_t file = active() ? fileSize(_fd) : 0;
  if (givesPagesBack && file > _keptEnd)
    ::fallocate(_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(_keptEnd),
                static_cast<off_t>(file - _keptEnd));
}

void SharedRegion::forgetAbove(std::size_t bytes) {
  if (_mapped > bytes) {
    ::munmap(_base + bytes, _mapped - bytes);
    _mapped = bytes;
    if (_mapped == 0) _base = nullptr;
  }
  _ready = std::min(_ready, bytes);
}

void SharedRegion::forget() { forgetAbove(0); }

void SharedRegion::close() {
  forget();
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
}

} // namespace protocol
} // namespace tellurix
