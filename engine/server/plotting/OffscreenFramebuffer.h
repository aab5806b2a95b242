// The framebuffer object a figure is drawn into: multisampled when asked, resolved into a
// plain one before its pixels are read. Kept from one picture to the next of the same size.
#ifndef TELLURIX_ENGINE_OFFSCREENFRAMEBUFFER_H
#define TELLURIX_ENGINE_OFFSCREENFRAMEBUFFER_H

#include <vector>

namespace tellurix {

class OffscreenFramebuffer {
public:
  OffscreenFramebuffer() = default;
  ~OffscreenFramebuffer() { release(); }
  OffscreenFramebuffer(const OffscreenFramebuffer &) = delete;
  OffscreenFramebuffer &operator=(const OffscreenFramebuffer &) = delete;

  // Binds a framebuffer of this size for drawing, with `samples` samples per pixel (0: one).
  // The context must be current. False when OpenGL could not make it (out of memory).
  bool bind(int width, int height, int samples);
  // The pixels drawn since bind, samples resolved: RGB, rows bottom-up, tightly packed.
  void read(std::vector<unsigned char> &rgb);
  // Deletes the framebuffers; the context they were made in must be current.
  void release();

private:
  bool make();

  unsigned _drawFramebuffer{}, _colour{}, _depth{};
  unsigned _resolveFramebuffer{}, _resolveColour{};  // with samples only
  int _width{0}, _height{0}, _samples{0};
};

} // namespace tellurix

#endif
