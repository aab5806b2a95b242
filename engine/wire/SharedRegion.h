// A memory region shared by a local client and its engine server: a memfd mapped by both.
// Large frames are laid into it instead of the pipe, so their bytes move at memory speed and
// its pages, touched once, serve every later call.
//
// Only one side uses it at a time: the sender of a frame until the frame is sent, then the
// receiver until it has read it all (and the client until its next call, when it read a
// value in place). Both sides see every frame, so each knows, without asking the other,
// which pages are in use: those of the largest frame so far, up to kKeptBytes; beyond that,
// only while the calls keep moving frames that large.
#ifndef TELLURIX_WIRE_SHAREDREGION_H
#define TELLURIX_WIRE_SHAREDREGION_H

#include <cstddef>
#include <cstdint>

namespace tellurix {
namespace protocol {

class SharedRegion {
public:
  // The most that stays in use between calls. Matrices of up to 32 MiB (2000x2000 doubles,
  // or a complex 1400x1400) are the ones whose transfer time is dominated by first touches
  // of fresh pages, so they keep their pages for the session. A larger frame grows the
  // region, and the growth stays while one call after another moves such frames (a loop of
  // large puts and gets touches its pages once); the first call that moves none gives all
  // of it above kKeptBytes back.
  static constexpr std::size_t kKeptBytes = std::size_t(32) << 20;
  // Frames of at least this many payload bytes travel through the region.
  static constexpr std::size_t kFrameThreshold = std::size_t(64) << 10;
  // Where data written straight into the region starts: page-aligned, with room before it
  // for what its frame puts ahead of the data (a name, a reply's head, the value's header).
  static constexpr std::size_t kDataOffset = 4096;

  SharedRegion() = default;
  ~SharedRegion() { close(); }
  SharedRegion(SharedRegion &&other) noexcept { *this = static_cast<SharedRegion &&>(other); }
  SharedRegion &operator=(SharedRegion &&other) noexcept;
  SharedRegion(const SharedRegion &) = delete;
  SharedRegion &operator=(const SharedRegion &) = delete;

  // The client's side: a fresh, empty region that can grow but never shrink, so what one
  // side has mapped is always backed (close-on-exec, above fd 2). False on failure.
  bool create();
  // The server's side: the descriptor it was handed, moved to at least lowestFd.
  void adopt(int fd, int lowestFd);
  bool active() const { return _fd >= 0; }
  int fd() const { return _fd; }

  // The sender: room for size bytes at the start of the region, grown where needed;
  // nullptr when the memory cannot be had (the frame then goes through the pipe). The
  // mapping only moves when it grows.
  char *reserve(std::uint64_t size);
  // Room for size bytes of a value's data that the sender writes straight into the region,
  // at kDataOffset, so the frame is laid around it and the data is not copied again; nullptr
  // when there is no region, the data is too small to go through it, or memory ran out.
  // Valid until this side's next frame but the one that sends it.
  void *roomForData(std::uint64_t size);
  // True when [data, data + size) lies in this side's mapping; offsetOf says where.
  bool holds(const void *data, std::size_t size) const;
  std::uint64_t offsetOf(const void *data) const;
  // The receiver: the size bytes at offset as the sender left them; nullptr when the region
  // holds fewer (a broken sender).
  const char *view(std::uint64_t offset, std::uint64_t size);
  // Each side notes every frame that went through the region, sent or received: the
  // frame's size and where it ends.
  void noteFrame(std::uint64_t size, std::uint64_t end);
  // After each request and its reply: what a frame above kKeptBytes grew goes unless this
  // exchange moved such a frame (all of it beyond what the smaller frames have used). Only
  // one side (the client, the last to read) gives the pages back; each unmaps its own view.
  void endExchange(bool givesPagesBack);
  // Unmaps and closes.
  void close();

  std::size_t mappedBytes() const { return _mapped; }

private:
  bool mapAtLeast(std::size_t bytes);
  void forget();
  void forgetAbove(std::size_t bytes);

  int _fd{-1};
  char *_base{nullptr};
  std::size_t _mapped{0};
  std::size_t _ready{0};  // bytes from the start that have pages, mapped in here
  bool _largeFrame{false};  // this exchange moved a frame above kKeptBytes
  bool _grown{false};       // pages beyond _keptEnd may be held
  std::size_t _keptEnd{0};  // where the frames within kKeptBytes have ended, at most
};

} // namespace protocol
} // namespace tellurix

#endif
