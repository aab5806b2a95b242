// A memory region shared by a local client and its engine server: a memfd mapped by both.
// Large frames are laid into it instead of the pipe, so their bytes move at memory speed and
// its pages, touched once, serve every later call.
//
// Only one side uses it at a time: the sender of a frame until the frame is sent, then the
// receiver until it has read it all. Both sides see every frame, so each knows, without
// asking the other, which pages are in use: those of the largest frame so far, as long as
// frames stay within kKeptBytes. A larger frame is given back whole once read.
#ifndef TELLURIX_ENGINE_SHAREDREGION_H
#define TELLURIX_ENGINE_SHAREDREGION_H

#include <cstddef>
#include <cstdint>

namespace tellurix {
namespace protocol {

// A local server is handed its region at this descriptor, named in this environment variable.
constexpr int kServerRegionFd = 3;
constexpr const char kRegionFdVariable[] = "TELLURIX_SHARED_REGION_FD";

class SharedRegion {
public:
  // The most that stays in use between calls. Matrices of up to 32 MiB (2000x2000 doubles,
  // or a complex 1400x1400) are the ones whose transfer time is dominated by first touches
  // of fresh pages, so they keep their pages for the session; a larger frame grows the
  // region for its own transfer, and the whole region is given back as soon as that frame
  // has been read (and regrown by the next large one).
  static constexpr std::size_t kKeptBytes = std::size_t(32) << 20;
  // Frames of at least this many payload bytes travel through the region.
  static constexpr std::size_t kFrameThreshold = std::size_t(64) << 10;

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
  // nullptr when the memory cannot be had (the frame then goes through the pipe).
  char *reserve(std::uint64_t size);
  // The sender, once the frame of size bytes is sent.
  void sent(std::uint64_t size);
  // The receiver: the first size bytes as the sender left them; nullptr when the region
  // holds fewer (a broken sender).
  const char *view(std::uint64_t size);
  // The receiver, once it is done with a frame of size bytes.
  void received(std::uint64_t size);
  // Unmaps and closes.
  void close();

  std::size_t mappedBytes() const { return _mapped; }

private:
  bool mapAtLeast(std::size_t bytes);
  void forget();

  int _fd{-1};
  char *_base{nullptr};
  std::size_t _mapped{0};
  std::size_t _ready{0};  // bytes from the start that have pages, mapped in here
};

} // namespace protocol
} // namespace tellurix

#endif
