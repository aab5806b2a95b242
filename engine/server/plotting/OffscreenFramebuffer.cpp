// Framebuffer objects are core OpenGL since 3.0; Mesa's llvmpipe has them with 4 samples.
#include "OffscreenFramebuffer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace tellurix {
namespace {

// Leaves the new renderbuffer bound. A count of 0 samples gives single-sampled storage, the only
// kind glReadPixels can read. Allocation errors are not checked here; make() collects them through
// glGetError.
GLuint renderbuffer(GLenum format, int width, int height, int samples) {
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  glBindRenderbuffer(GL_RENDERBUFFER, name);
  if (samples > 0)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  return name;
}

// Leaves the new framebuffer bound, so the complete() that follows checks this one. A depth of 0
// skips the depth-stencil attachment, which the resolve target does without.
GLuint framebuffer(GLuint colour, GLuint depth) {
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  glBindFramebuffer(GL_FRAMEBUFFER, name);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  if (depth)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  return name;
}

bool complete() {
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace

// Objects are rebuilt only when the size or sample count changes. Drawing 800 x 600 twice reuses
// them; going to 1600 x 1200 releases and remakes them. After a failure everything is released, so
// the next call starts afresh.
bool OffscreenFramebuffer::bind(int width, int height, int samples) {
  if (!_drawFramebuffer || width != _width || height != _height || samples != _samples) {
    release();
    _width = width;
    _height = height;
    _samples = samples;
    if (!make()) {
      release();
      return false;
    }
  }
  // Bound on every call, also when the objects are reused, so drawing and reading go to this
  // colour attachment whatever was bound before.
  glBindFramebuffer(GL_FRAMEBUFFER, _drawFramebuffer);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  return true;
}

bool OffscreenFramebuffer::make() {
  // Drains older errors so that the final glGetError reports only failures of these allocations,
  // such as running out of memory.
  while (glGetError() != GL_NO_ERROR) {
  }
  _colour = renderbuffer(GL_RGBA8, _width, _height, _samples);
  _depth = renderbuffer(GL_DEPTH24_STENCIL8, _width, _height, _samples);
  _drawFramebuffer = framebuffer(_colour, _depth);
  bool made = complete();
  // With samples, a single-sampled framebuffer of the same size is made as well, for read() to
  // resolve into.
  if (made && _samples > 0) {
    _resolveColour = renderbuffer(GL_RGBA8, _width, _height, 0);
    _resolveFramebuffer = framebuffer(_resolveColour, 0);
    made = complete();
  }
  return made && glGetError() == GL_NO_ERROR;
}

void OffscreenFramebuffer::read(std::vector<unsigned char> &rgb) {
  glFinish();
  if (_samples > 0) {
    // Multisampled pixels cannot be read directly: average each pixel's samples first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _drawFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFramebuffer);
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolveFramebuffer);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _drawFramebuffer);
  }
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Three bytes per pixel, with rows packed at alignment 1. A 3-pixel row takes 9 bytes, which the
  // default 4-byte alignment would pad to 12.
  rgb.resize(static_cast<std::size_t>(_width) * _height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, _width, _height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  // Rebinds the draw framebuffer so that further drawing does not land in the resolve target.
  glBindFramebuffer(GL_FRAMEBUFFER, _drawFramebuffer);
}

// OpenGL ignores name 0 when deleting, so both arrays are deleted whole. Zeroing the sizes makes
// the next bind() remake everything.
void OffscreenFramebuffer::release() {
  const GLuint framebuffers[] = {_drawFramebuffer, _resolveFramebuffer};
  const GLuint renderbuffers[] = {_colour, _depth, _resolveColour};
  if (_drawFramebuffer || _resolveFramebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
  }
  if (_colour || _depth || _resolveColour) glDeleteRenderbuffers(3, renderbuffers);
  _drawFramebuffer = _colour = _depth = _resolveFramebuffer = _resolveColour = 0;
  _width = _height = _samples = 0;
}

} // namespace tellurix
