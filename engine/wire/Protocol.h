// Engine protocol: framed binary messages between the engine client and the engine server.
//
// Every message is a 16-byte frame header (type, 64-bit payload length) followed by the
// payload. Lengths are 64-bit so a matrix of several GiB fits in one message. Integers are
// in the byte order of the machines at both ends (both ends are this build, little-endian).
#ifndef TELLURIX_WIRE_PROTOCOL_H
#define TELLURIX_WIRE_PROTOCOL_H

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Codec.h"
#include "engine_facts.h"
#include "SharedRegion.h"

namespace tellurix {
namespace protocol {

constexpr std::uint32_t kMagic = 0x54585245; // "ERXT"
constexpr std::uint32_t kVersion = 3;

enum class MessageType : std::uint32_t {
  // client -> server
  Eval = 1,     // payload: statement text
  GetVariable,  // payload: name
  PutVariable,  // payload: name (as a wire text), value; then PutCommit or PutAbort
  Call,         // payload: function name (wire text), u64 nargout, u64 nargin, nargin values
  Quit,         // no payload, no reply: the server exits
  Interrupt,    // no payload, no reply: interrupts the running statement; ignored when idle
  PutCommit,    // no payload: follows every PutVariable; the value is assigned
  PutAbort,     // no payload: follows a PutVariable that was interrupted; the old value stays
  // server -> client
  Hello = 100,  // payload: HelloPayload, sent once when the interpreter is ready
  Reply,        // payload: ReplyHead, output, error message and identifier (wire texts),
                // u64 value count, the values (a get's one, a call's results)
  Output,       // payload: text a running statement printed; any number before its Reply,
                // whose output is then the rest
};

enum ReplyStatus : std::uint32_t {
  kOk = 0,
  kFailed = 1,  // the request was refused or the statement failed; a message follows
  kExited = 2,  // the statement ran `exit`; the server ends after this reply
};

// How the server process ends, besides the status a statement's own `exit` gives.
enum ServerExit : int {
  kExitDone = 0,            // Quit, or the end of its input
  kExitStartFailed = 1,     // Octave or the channel could not be set up
  kExitProtocolBroken = 3,  // the client sent what the protocol does not allow
};

// No frame is longer: more than any process on this machine can address, so a longer
// length is forged, and the reader refuses it at once instead of waiting for its bytes.
constexpr std::uint64_t kMaxFrameLength = std::uint64_t(1) << 47;

// Set in a frame header's type when the payload lies in the shared region: only the header
// and then a RegionPlace go through the pipe.
constexpr std::uint32_t kPayloadInRegion = 0x80000000u;
struct RegionPlace {
  std::uint64_t offset;  // of the payload's first byte in the region
};

struct FrameHeader {
  std::uint32_t magic;
  std::uint32_t type;
  std::uint64_t length;
};
static_assert(sizeof(FrameHeader) == 16, "frame header is 16 bytes");

struct HelloPayload {
  std::uint32_t version;
  std::uint32_t pid;  // the server's process id, on the server's host
};

struct ReplyHead {
  std::uint32_t status;  // ReplyStatus
  std::uint32_t reserved;
};

// How one side waits on a descriptor that is not ready. The server simply blocks; the client
// waits in short slices so that a wait can be given up (see ClientWaiter).
class Waiter {
public:
  virtual ~Waiter() = default;
  // Waits until fd is ready for events (POLLIN or POLLOUT); false gives the transfer up.
  virtual bool wait(int fd, short events) = 0;
};
// Waits in poll without a time limit.
Waiter &blockingWaiter();

// I/O on a file descriptor, blocking or not, retried on EINTR and short transfers; a
// descriptor that is not ready is waited on with waiter. Each returns false on end of file,
// on error, or when the waiter gave up.
bool readExact(int fd, void *buffer, std::size_t size, Waiter &waiter = blockingWaiter());
bool writeAll(int fd, const void *buffer, std::size_t size, Waiter &waiter = blockingWaiter());
// Writes every byte of every piece in order.
bool writeVector(int fd, std::vector<iovec> pieces, Waiter &waiter = blockingWaiter());
// The same, but pieces of kSpliceThreshold bytes or more are mapped into the pipe (vmsplice)
// instead of copied, which halves the copying of a large matrix. Their bytes must stay
// untouched until the reader has consumed them: only for a writer that waits for the reply
// to what it sent. Where fd is no pipe, everything is written as by writeVector.
constexpr std::size_t kSpliceThreshold = std::size_t(1) << 20;
bool writeVectorSplicingLargePieces(int fd, const std::vector<iovec> &pieces,
                                    Waiter &waiter = blockingWaiter());

// A frame of this type with this payload (the header is put in front here). With an active
// region, a payload of SharedRegion::kFrameThreshold bytes or more is copied into the region
// and only the header goes through the pipe.
bool writeFrame(int fd, MessageType type, std::vector<iovec> payload,
                Waiter &waiter = blockingWaiter(), SharedRegion *region = nullptr);

// Buffered reading of one side of the channel: small pieces of a message (headers, status
// words, short texts) come out of one read system call; large blocks go straight from the
// pipe into their destination.
class Reader {
public:
  explicit Reader(int fd = -1) : _fd(fd) {}
  void reset(int fd) {
    _fd = fd;
    _begin = _end = 0;
  }
  int fd() const { return _fd; }
  // For a descriptor in non-blocking mode: how many empty reads to try before waiting.
  void setSpinReads(int count) { _spinReads = count; }
  // How to wait when the descriptor has nothing yet (the default blocks).
  void setWaiter(Waiter &waiter) { _waiter = &waiter; }
  // Where payloads of frames marked kPayloadInRegion are read from (none: such a frame is
  // refused).
  void setRegion(SharedRegion *region) { _region = region; }
  // Bytes already read from the pipe and not yet handed out.
  std::size_t buffered() const { return _end - _begin; }
  // Each returns false on end of file or error.
  bool read(void *buffer, std::size_t size);
  bool skip(std::uint64_t size);
  // Replaces text with the next size bytes. The text grows only as bytes arrive, so a
  // forged length costs no more memory than what was actually sent.
  bool readText(std::string &text, std::uint64_t size);
  // The next size bytes where they lie in the region, without a copy (they stay as they
  // are until this side sends its next frame); nullptr outside a region frame.
  const void *lend(std::size_t size);
  // Reads a frame header and checks its magic and length (at most kMaxFrameLength). A frame
  // whose payload lies in the region is read from there (its header's type without the flag).
  bool readFrameHeader(FrameHeader &header);

private:
  bool readFromRegion(void *buffer, std::size_t size);
  void leaveRegion();

  static constexpr std::size_t kCapacity = 64 * 1024;
  int _fd;
  int _spinReads{0};
  Waiter *_waiter{&blockingWaiter()};
  SharedRegion *_region{nullptr};
  bool _inRegion{false};  // the current frame's payload is in the region
  const char *_regionNext{nullptr};
  std::uint64_t _regionLeft{0};
  std::size_t _begin{0};
  std::size_t _end{0};
  char _buffer[kCapacity];
};

// The decoder's view of a Reader.
class ReaderSource : public wire::Source {
public:
  explicit ReaderSource(Reader &reader) : _reader(reader) {}
  bool read(void *buffer, std::size_t size) override { return _reader.read(buffer, size); }
  // Data in the shared region is read where it lies (into the value made from it).
  const void *lend(std::size_t size) override { return _reader.lend(size); }

private:
  Reader &_reader;
};

// Enlarges a pipe's buffer so large transfers take fewer context switches (best effort).
void enlargePipe(int fd);

} // namespace protocol
} // namespace tellurix

#endif
