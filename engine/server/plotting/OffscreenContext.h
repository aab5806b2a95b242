// An OpenGL context with no window and no display: Mesa's EGL on its surfaceless platform.
// Drawing goes into framebuffer objects; the context is made on first use, on the thread that
// uses it (the interpreter's), so a server that forks or starts early has none to carry.
#ifndef TELLURIX_ENGINE_OFFSCREENCONTEXT_H
#define TELLURIX_ENGINE_OFFSCREENCONTEXT_H

#include <string>

namespace tellurix {

class OffscreenContext {
public:
  OffscreenContext() = default;
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext &) = delete;
  OffscreenContext &operator=(const OffscreenContext &) = delete;

  // Makes the context current on the calling thread, creating it the first time. False when
  // no context can be had (then and ever after); failure() says why.
  bool makeCurrent();
  const std::string &failure() const { return _failure; }
  // The largest width or height a framebuffer may have, and the most samples per pixel.
  int maxRenderbufferSize() const { return _maxRenderbufferSize; }
  int maxSamples() const { return _maxSamples; }

private:
  bool create();

  void *_display{};  // EGLDisplay
  void *_context{};  // EGLContext
  bool _tried{false};
  std::string _failure;
  int _maxRenderbufferSize{0};
  int _maxSamples{0};
};

} // namespace tellurix

#endif
