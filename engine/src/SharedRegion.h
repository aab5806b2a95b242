// A memory region shared by a local client and its engine server: a memfd mapped by both.
// Large frames are laid into it instead of the pipe, so their bytes move at memory speed and
// its pages, touched once, serve every later call.
//
// Only one side uses it at a time: the sender of a frame until the frame is sent, then the
// receiver until it has read it all. The size is the file's: whoever needs more grows the
// file, and each side maps what the file holds when it next uses the region.
#ifndef TELLURIX_ENGINE_SHAREDREGION_H
#define TELLURIX_ENGINE_SHAREDREGION_H

#include <cstddef>
#include <cstdint>

namespace tellurix {
namespace protocol {

// A local server finds its region at this descriptor, named in this environment variable.
constexpr int kServerRegionFd = 3;
constexpr const char kRegionFdVariable[] = "TELLURIX_SHARED_REGION_FD";

class SharedRegion {
public:
  // The most that stays mapped between calls. Matrices of up to 32 MiB (2000x2000 doubles,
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

  // The client's side: a fresh, empty region (close-on-exec, above fd 2). False on failure.
  bool create();
  // The server's side: the descriptor it was handed.
  void adopt(int fd);
  bool active() const { return _fd >= 0; }
  int fd() const { return _fd; }
  // The sender's view: room for size bytes at the start of the region, grown where needed;
  // nullptr when the memory cannot be had (the frame then goes through the pipe).
  char *reserve(std::uint64_t size);
  // The receiver's view: the first size bytes as the sender left them; nullptr when the
  // region holds fewer (a broken sender).
  const char *view(std::uint64_t size);
  // Gives the whole region back when it grew past kKeptBytes. Only between frames.
  void trim();
  // Unmaps and closes.
  void close();

  std::size_t mappedBytes() const { return _mapped; }

private:
  bool mapFileSize();
  bool remap(std::size_t bytes);
  void populate(int advice);

  int _fd{-1};
  char *_base{nullptr};
  std::size_t _mapped{0};
};

} // namespace protocol
} // namespace tellurix

#endif
