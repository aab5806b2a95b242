// Engine protocol: framing helpers shared by the client library and the server.
#include "Protocol.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/uio.h>
#include <poll.h>
#include <unistd.h>

namespace tellurix {
namespace protocol {

namespace {
// One system call moves at most this much, so a length never overflows ssize_t.
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;
} // namespace

namespace {
class BlockingWaiter : public Waiter {
public:
  bool wait(int fd, short events) override {
    pollfd ready{fd, events, 0};
    for (;;) {
      const int got = ::poll(&ready, 1, -1);
      if (got > 0) return true;
      if (got < 0 && errno != EINTR) return false;
    }
  }
};
} // namespace

Waiter &blockingWaiter() {
  static BlockingWaiter waiter;
  return waiter;
}

bool readExact(int fd, void *buffer, std::size_t size, Waiter &waiter) {
  char *p = static_cast<char *>(buffer);
  while (size > 0) {
    const ssize_t got = ::read(fd, p, size < kMaxChunk ? size : kMaxChunk);
    if (got > 0) {
      p += got;
      size -= static_cast<std::size_t>(got);
    } else if (got == 0) {
      return false;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waiter.wait(fd, POLLIN)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

namespace {
// Maps piece into the pipe fd; falls back to copying what is left where fd is no pipe.
bool spliceAll(int fd, iovec piece, Waiter &waiter) {
  while (piece.iov_len > 0) {
    iovec chunk{piece.iov_base, std::min(piece.iov_len, kMaxChunk)};
    const ssize_t moved = ::vmsplice(fd, &chunk, 1, SPLICE_F_NONBLOCK);
    if (moved < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        if (!waiter.wait(fd, POLLOUT)) return false;
        continue;
      }
      if (errno == EINVAL || errno == EBADF) return writeVector(fd, {piece}, waiter);
      return false;
    }
    piece.iov_base = static_cast<char *>(piece.iov_base) + moved;
    piece.iov_len -= static_cast<std::size_t>(moved);
  }
  return true;
}
} // namespace

bool writeVectorSplicingLargePieces(int fd, const std::vector<iovec> &pieces, Waiter &waiter) {
  std::vector<iovec> copied;
  for (const iovec &piece : pieces) {
    if (piece.iov_len < kSpliceThreshold) {
      copied.push_back(piece);
      continue;
    }
    if (!copied.empty() && !writeVector(fd, std::move(copied), waiter)) return false;
    copied.clear();
    if (!spliceAll(fd, piece, waiter)) return false;
  }
  return copied.empty() || writeVector(fd, std::move(copied), waiter);
}

namespace {
// Where in the region the payload goes: at the start, unless some of its pieces already lie
// in the region (a matrix made there to be sent), when it goes around them. False when the
// pieces cannot be laid out that way.
bool placeInRegion(const SharedRegion &region, const std::vector<iovec> &payload,
                   std::uint64_t &start) {
  start = 0;
  std::uint64_t at = 0;
  bool placed = false;
  for (const iovec &piece : payload) {
    if (region.holds(piece.iov_base, piece.iov_len)) {
      const std::uint64_t offset = region.offsetOf(piece.iov_base);
      if (!placed) {
        if (offset < at) return false;
        start = offset - at;
        placed = true;
      } else if (offset != start + at) {
        return false;  // not where the layout puts it: copying could overwrite it
      }
    }
    at += piece.iov_len;
  }
  // Growing the region could move its mapping from under the pieces that lie in it.
  return !placed || start + at <= region.mappedBytes();
}

// Lays the payload into the region: the pieces that are not there already are copied.
// False when the region cannot hold it.
bool copyIntoRegion(SharedRegion &region, const std::vector<iovec> &payload,
                    std::uint64_t length, std::uint64_t &start) {
  if (!placeInRegion(region, payload, start)) return false;
  char *base = region.reserve(start + length);
  if (!base) return false;
  char *next = base + start;
  for (const iovec &piece : payload) {
    if (piece.iov_base != next) std::memcpy(next, piece.iov_base, piece.iov_len);
    next += piece.iov_len;
  }
  return true;
}
} // namespace

bool writeFrame(int fd, MessageType type, std::vector<iovec> payload, Waiter &waiter,
                SharedRegion *region) {
  std::uint64_t length = 0;
  for (const iovec &piece : payload) length += piece.iov_len;
  FrameHeader header{kMagic, static_cast<std::uint32_t>(type), length};
  RegionPlace place{0};
  if (region && region->active() && length >= SharedRegion::kFrameThreshold &&
      copyIntoRegion(*region, payload, length, place.offset)) {
    header.type |= kPayloadInRegion;
    region->noteFrame(length, place.offset + length);
    return writeVector(fd, {iovec{&header, sizeof header}, iovec{&place, sizeof place}}, waiter);
  }
  payload.insert(payload.begin(), iovec{&header, sizeof header});
  return writeVectorSplicingLargePieces(fd, payload, waiter);
}

bool writeAll(int fd, const void *buffer, std::size_t size, Waiter &waiter) {
  iovec piece{const_cast<void *>(buffer), size};
  return writeVector(fd, {piece}, waiter);
}

bool writeVector(int fd, std::vector<iovec> pieces, Waiter &waiter) {
  std::size_t first = 0;
  while (first < pieces.size()) {
    if (pieces[first].iov_len == 0) {
      ++first;
      continue;
    }
    // Cap the total of one call so the count fits ssize_t; writev may transfer less anyway.
    std::size_t count = 0, total = 0;
    iovec batch[IOV_MAX < 64 ? IOV_MAX : 64];
    for (std::size_t i = first; i < pieces.size() && count < sizeof batch / sizeof batch[0]; ++i) {
      if (total >= kMaxChunk) break;
      iovec piece = pieces[i];
      if (piece.iov_len > kMaxChunk - total) piece.iov_len = kMaxChunk - total;
      batch[count++] = piece;
      total += piece.iov_len;
    }
    const ssize_t sent = ::writev(fd, batch, static_cast<int>(count));
    if (sent < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && waiter.wait(fd, POLLOUT)) continue;
      return false;
    }
    std::size_t left = static_cast<std::size_t>(sent);
    while (left > 0 && first < pieces.size()) {
      iovec &piece = pieces[first];
      if (left >= piece.iov_len) {
        left -= piece.iov_len;
        ++first;
      } else {
        piece.iov_base = static_cast<char *>(piece.iov_base) + left;
        piece.iov_len -= left;
        left = 0;
      }
    }
  }
  return true;
}

bool Reader::readFromRegion(void *buffer, std::size_t size) {
  if (size > _regionLeft) return false;
  if (buffer) std::memcpy(buffer, _regionNext, size);
  _regionNext += size;
  _regionLeft -= size;
  if (_regionLeft == 0) leaveRegion();
  return true;
}

const void *Reader::lend(std::size_t size) {
  if (!_inRegion || size > _regionLeft) return nullptr;
  const void *lent = _regionNext;
  readFromRegion(nullptr, size);
  return lent;
}

void Reader::leaveRegion() {
  _inRegion = false;
  _regionNext = nullptr;
  _regionLeft = 0;
}

bool Reader::read(void *buffer, std::size_t size) {
  if (_inRegion) return readFromRegion(buffer, size);
  char *out = static_cast<char *>(buffer);
  const std::size_t held = std::min(buffered(), size);
  std::memcpy(out, _buffer + _begin, held);
  _begin += held;
  out += held;
  size -= held;
  if (size >= kCapacity / 2) return readExact(_fd, out, size, *_waiter);
  int spins = 0;
  while (size > 0) {
    const ssize_t got = ::read(_fd, _buffer, kCapacity);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      // A short reply is usually microseconds away: ask again a few times before sleeping.
      if (++spins <= _spinReads) continue;
      if (!_waiter->wait(_fd, POLLIN)) return false;
      continue;
    }
    _begin = 0;
    _end = static_cast<std::size_t>(got);
    const std::size_t step = std::min(_end, size);
    std::memcpy(out, _buffer, step);
    _begin = step;
    out += step;
    size -= step;
  }
  return true;
}

bool Reader::skip(std::uint64_t size) {
  if (_inRegion) {
    if (size > _regionLeft) return false;
    return readFromRegion(nullptr, static_cast<std::size_t>(size));
  }
  char scratch[4096];
  while (size > 0) {
    const std::size_t step = size < sizeof scratch ? static_cast<std::size_t>(size) : sizeof scratch;
    if (!read(scratch, step)) return false;
    size -= step;
  }
  return true;
}

bool Reader::readText(std::string &text, std::uint64_t size) {
  text.clear();
  // Doubling as the bytes come keeps the copying linear and the memory under twice the text.
  constexpr std::uint64_t kFirstStep = 64 * 1024;
  while (text.size() < size) {
    const std::uint64_t have = text.size();
    const std::uint64_t step = std::min(size - have, std::max(kFirstStep, have));
    text.resize(static_cast<std::size_t>(have + step));
    if (!read(&text[static_cast<std::size_t>(have)], static_cast<std::size_t>(step))) return false;
  }
  return true;
}

bool Reader::readFrameHeader(FrameHeader &header) {
  if (_inRegion) leaveRegion();  // what the last frame's reader left unread
  if (!read(&header, sizeof header) || header.magic != kMagic ||
      header.length > kMaxFrameLength)
    return false;
  if (!(header.type & kPayloadInRegion)) return true;
  header.type &= ~kPayloadInRegion;
  RegionPlace place{};
  if (!_region || !read(&place, sizeof place)) return false;
  _regionNext = _region->view(place.offset, header.length);
  if (!_regionNext) return false;
  _region->noteFrame(header.length, place.offset + header.length);
  _regionLeft = header.length;
  _inRegion = _regionLeft > 0;
  return true;
}

void enlargePipe(int fd) {
#ifdef F_SETPIPE_SZ
  ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
  (void)fd;
#endif
}

} // namespace protocol
} // namespace tellurix
