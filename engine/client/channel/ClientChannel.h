// The client's end of the framed channel to the engine server: sends requests, reads
// replies, and waits in ways that can be broken.
#ifndef TELLURIX_ENGINE_CLIENTCHANNEL_H
#define TELLURIX_ENGINE_CLIENTCHANNEL_H

#include "Protocol.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tellurix {

// Waits on the server in short slices. Between slices (and whenever a signal ends one) it
// asks the caller's break check: the first break sends the server an Interrupt once the
// request is out; the second gives the wait up. A deadline, where set, gives it up too.
class ClientWaiter : public protocol::Waiter {
public:
  using BreakCheck = int (*)(void *context);
  using Clock = std::chrono::steady_clock;

  void setBreakCheck(BreakCheck check, void *context) {
    _check = check;
    _context = context;
  }
  void setInterruptFd(int fd) { _toServer = fd; }
  // How many breaks give a wait up: 2 while a statement may be interrupted, 1 before that.
  void setBreaksToGiveUp(int count) { _breaksToGiveUp = count; }
  // Starts a call: no break asked for yet, no deadline.
  void beginCall();
  void setDeadline(Clock::time_point deadline) { _deadline = deadline; _hasDeadline = true; }
  // True when this call's wait was given up (a second break or the deadline).
  bool gaveUp() const { return _gaveUp; }
  // True when a break was asked for during this call.
  bool breakAsked() const { return _breaks > 0; }
  // True when this call asked the server to interrupt its statement.
  bool interruptSent() const { return _interruptSent; }
  bool wait(int fd, short events) override;

private:
  void sendInterrupt();
  // Runs the break check; false once the wait is given up.
  bool askForBreak();

  BreakCheck _check{};
  void *_context{};
  int _toServer{-1};
  int _breaks{0};
  int _breaksToGiveUp{2};
  bool _interruptSent{false};
  bool _gaveUp{false};
  bool _hasDeadline{false};
  Clock::time_point _deadline{};
  Clock::time_point _lastCheck{};
};

// Every failure closes the channel for good (the caller then ends the process): a reply
// that breaks the protocol leaves no way to find the next frame.
class ClientChannel {
public:
  ClientChannel() = default;
  ~ClientChannel() { close(); }
  ClientChannel(const ClientChannel &) = delete;
  ClientChannel &operator=(const ClientChannel &) = delete;

  // Takes both descriptors (made non-blocking here; our ends only).
  void attach(int toServer, int fromServer);
  // Takes the region shared with a local server: large frames then go through it.
  void useRegion(protocol::SharedRegion region);
  const protocol::SharedRegion &region() const { return _region; }
  protocol::SharedRegion &region() { return _region; }
  bool alive() const { return _toServer >= 0; }
  void close();
  ClientWaiter &waiter() { return _waiter; }

  // Sends one request frame.
  bool send(protocol::MessageType type, std::vector<iovec> payload);
  // Reads the next frame header, which must be of the expected type.
  bool receiveHeader(protocol::MessageType expected, protocol::FrameHeader &header);
  // Reads the next frame header, whatever its type.
  bool receiveAny(protocol::FrameHeader &header);
  // Reads a whole payload of size bytes as text.
  bool receiveBytes(std::string &text, std::uint64_t size);
  // Reads size bytes of the payload, of which left bytes remain.
  bool receive(void *buffer, std::size_t size, std::uint64_t &left);
  // The next size bytes of a payload in the shared region, where they lie (valid until the
  // next request is sent); nullptr when the payload is not there.
  const void *lend(std::size_t size);
  // After each reply: the shared region gives back what this exchange did not need.
  void endExchange() { _region.endExchange(true); }
  // Reads "u64 length, bytes" into text; the length is checked against the payload first.
  bool receiveText(std::string &text, std::uint64_t &left);
  // Reads "u32 status, u32 0" at the start of a reply.
  bool receiveStatus(std::uint32_t &status, std::uint64_t &left);
  // Reads and drops what is left of a reply, so the channel stays in step.
  bool finishReply(std::uint64_t left);
  // Between calls the server sends nothing: true when something (or end of file) arrived.
  bool hasUnexpectedInput();
  // Why the channel failed, where more can be said than that it did; "" otherwise.
  const std::string &failure() const { return _failure; }

private:
  bool fail();
  // A header that could not be taken; says why when its length is past any reply's.
  bool refuse(const protocol::FrameHeader &header);

  int _toServer{-1};
  int _fromServer{-1};
  protocol::Reader _reader;
  protocol::SharedRegion _region;
  ClientWaiter _waiter;
  std::string _failure;
};

} // namespace tellurix

#endif
