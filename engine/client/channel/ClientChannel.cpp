// The client's end of the channel: framed requests out, replies in, breakable waits.
#include "ClientChannel.h"
#include "engine_facts.h"

#include "SigpipeGuard.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tellurix {
namespace proto = protocol;

namespace {
// How often a wait asks the break check: short enough that a Ctrl-C feels immediate.
constexpr int kSliceMs = TELLURIX_WAIT_SLICE_MS;
// Empty reads tried before waiting on a reply (about a few tens of microseconds).
constexpr int kSpinReads = 40;

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
} // namespace

void ClientWaiter::beginCall() {
  _lastCheck = Clock::now();
  _breaks = 0;
  _interruptSent = false;
  _gaveUp = false;
  _hasDeadline = false;
}

void ClientWaiter::sendInterrupt() {
  // 16 bytes go into a pipe whole or not at all; a full pipe is tried again next slice.
  const proto::FrameHeader header{proto::kMagic,
                                  static_cast<std::uint32_t>(proto::MessageType::Interrupt), 0};
  SigpipeGuard guard;
  const ssize_t written = ::write(_toServer, &header, sizeof header);
  if (written == sizeof header) _interruptSent = true;
  else guard.noteFailure();
}

bool ClientWaiter::askForBreak() {
  _lastCheck = Clock::now();
  if (_check && _check(_context) != 0 && ++_breaks >= _breaksToGiveUp) _gaveUp = true;
  return !_gaveUp;
}

bool ClientWaiter::wait(int fd, short events) {
  pollfd ready{fd, events, 0};
  for (;;) {
    // Also between waits that end at once: a transfer that keeps flowing is still breakable.
    if (Clock::now() - _lastCheck >= std::chrono::milliseconds(kSliceMs) && !askForBreak())
      return false;
    int slice = kSliceMs;
    if (_hasDeadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - Clock::now()).count();
      if (left <= 0) {
        _gaveUp = true;
        return false;
      }
      if (left < slice) slice = static_cast<int>(left);
    }
    const int got = ::poll(&ready, 1, slice);
    if (got > 0) return true;  // readiness, end of file or an error: the transfer finds out
    if (got < 0 && errno != EINTR) return false;
    if (!askForBreak()) return false;
    // Only while awaiting a reply: the request is out whole, so a frame fits in between.
    if (_breaks == 1 && !_interruptSent && events == POLLIN && _toServer >= 0) sendInterrupt();
  }
}

void ClientChannel::attach(int toServer, int fromServer) {
  close();
  _toServer = toServer;
  _fromServer = fromServer;
  // Our ends only: the waits poll in slices, and replies are first awaited by spinning.
  setNonBlocking(_toServer);
  setNonBlocking(_fromServer);
  _reader.reset(_fromServer);
  _reader.setSpinReads(kSpinReads);
  _reader.setWaiter(_waiter);
  _waiter.setInterruptFd(_toServer);
}

void ClientChannel::useRegion(proto::SharedRegion region) {
  _region = std::move(region);
  _reader.setRegion(&_region);
}

void ClientChannel::close() {
  _region.close();
  if (_toServer >= 0) ::close(_toServer);
  if (_fromServer >= 0) ::close(_fromServer);
  _toServer = _fromServer = -1;
  _reader.reset(-1);
  _waiter.setInterruptFd(-1);
}

bool ClientChannel::fail() {
  close();
  return false;
}

bool ClientChannel::send(proto::MessageType type, std::vector<iovec> payload) {
  if (!alive()) return false;
  SigpipeGuard guard;
  // Every caller waits for the server's reply before it lets go of what it sent.
  if (proto::writeFrame(_toServer, type, std::move(payload), _waiter, &_region)) return true;
  guard.noteFailure();
  return fail();
}

bool ClientChannel::refuse(const proto::FrameHeader &header) {
  if (header.length > proto::kMaxFrameLength)
    _failure = "the engine sent a frame of " + std::to_string(header.length) +
               " bytes, longer than any reply can be; the session is ended";
  return fail();
}

bool ClientChannel::receiveHeader(proto::MessageType expected, proto::FrameHeader &header) {
  if (!alive()) return false;
  if (!_reader.readFrameHeader(header)) return refuse(header);
  return header.type == static_cast<std::uint32_t>(expected) || fail();
}

bool ClientChannel::receiveAny(proto::FrameHeader &header) {
  if (!alive()) return false;
  return _reader.readFrameHeader(header) || refuse(header);
}

bool ClientChannel::receiveBytes(std::string &text, std::uint64_t size) {
  try {
    if (alive() && _reader.readText(text, size)) return true;
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {
  }
  return fail();
}

bool ClientChannel::receive(void *buffer, std::size_t size, std::uint64_t &left) {
  if (alive() && size <= left && _reader.read(buffer, size)) {
    left -= size;
    return true;
  }
  return fail();
}

const void *ClientChannel::lend(std::size_t size) { return alive() ? _reader.lend(size) : nullptr; }

bool ClientChannel::receiveText(std::string &text, std::uint64_t &left) {
  std::uint64_t length = 0;
  if (!receive(&length, sizeof length, left)) return false;
  if (length > left || !receiveBytes(text, length)) return fail();
  left -= length;
  return true;
}

bool ClientChannel::receiveStatus(std::uint32_t &status, std::uint64_t &left) {
  std::uint32_t words[2];
  if (!receive(words, sizeof words, left)) return false;
  status = words[0];
  return true;
}

bool ClientChannel::finishReply(std::uint64_t left) {
  if (left == 0) return true;
  if (alive() && _reader.skip(left)) return true;
  return fail();
}

bool ClientChannel::hasUnexpectedInput() {
  if (!alive()) return true;
  pollfd ready{_fromServer, POLLIN, 0};
  return _reader.buffered() > 0 || ::poll(&ready, 1, 0) > 0;
}

} // namespace tellurix
