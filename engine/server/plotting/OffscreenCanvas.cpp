// Drawing mirrors what Octave's Qt figure window does for an invisible figure (a framebuffer
// object of the figure's size, the renderer's viewport set to it), with multisampling added so
// graphicssmoothing looks as it does on screen.
#include "OffscreenCanvas.h"

#include <algorithm>
#include <cmath>

#include <octave/oct.h>
#include <octave/gl-render.h>
#include <octave/gl2ps-print.h>
#include <octave/graphics.h>

namespace tellurix {
namespace {

const int kSamples = 4;  // what Qt asks of a multisampled window; llvmpipe's most

// The most pixels a picture is drawn with: llvmpipe drew a 4096 x 4096 figure in 18 s on a
// busy 2-core machine and an 8192 x 8192 one in 270 s, with a gigabyte more at its peak; the
// 16384 x 16384 its renderbuffers allow did not finish in 120 s. Vector prints are not drawn
// into pixels and keep the renderbuffer's limit alone.
const int kMaxPictureSide = 4096;
const double kMaxPicturePixels = double(kMaxPictureSide) * kMaxPictureSide;

// Pixels from a figure size: truncated as Qt's canvas does, but not a hair under a whole pixel.
int pixels(double size) { return static_cast<int>(std::floor(size + 1e-6)); }

} // namespace

OffscreenCanvas::OffscreenCanvas() = default;

OffscreenCanvas::~OffscreenCanvas() {
  // What was made in the context goes while it is current, before the context itself.
  if (_context.makeCurrent()) {
    _renderer.reset();
    _framebuffer.release();
  }
}

void OffscreenCanvas::bindFor(const octave::graphics_object &figure, int &width, int &height,
                              double &scale, bool multisampled) {
  if (!_context.makeCurrent())
    error("no OpenGL for drawing figures here: %s", _context.failure().c_str());
  const auto &properties = dynamic_cast<const octave::figure::properties &>(figure.get_properties());
  const Matrix box = properties.get_boundingbox(true);
  scale = properties.get___device_pixel_ratio__();
  width = std::max(1, pixels(box(2) * scale));
  height = std::max(1, pixels(box(3) * scale));
  const int limit = _context.maxRenderbufferSize();
  if (box(2) * scale > limit || box(3) * scale > limit)
    error_with_id("Octave:engine:figure-too-large",
                  "a figure of %g x %g pixels cannot be drawn: OpenGL's largest picture here "
                  "is %d x %d pixels (GL_MAX_RENDERBUFFER_SIZE)",
                  box(2) * scale, box(3) * scale, limit, limit);
  if (multisampled && double(width) * height > kMaxPicturePixels)
    error_with_id("Octave:engine:figure-too-large",
                  "a figure of %d x %d pixels cannot be drawn: the largest picture drawn here is "
                  "%d x %d pixels (%.0f pixels in all, of any shape)",
                  width, height, kMaxPictureSide, kMaxPictureSide, kMaxPicturePixels);
  int samples = 0;
  // Within kMaxPicturePixels the samples' memory stays bounded (4096 x 4096: 512 MiB more).
  if (multisampled && properties.is_graphicssmoothing())
    samples = std::min(kSamples, _context.maxSamples());
  if (!_framebuffer.bind(width, height, samples))
    error_with_id("Octave:engine:figure-too-large",
                  "a figure of %d x %d pixels cannot be drawn: OpenGL has not the memory for it",
                  width, height);
}

OffscreenCanvas::Picture OffscreenCanvas::draw(const octave::graphics_object &figure) {
  Picture picture;
  double scale = 1;
  bindFor(figure, picture.width, picture.height, scale, true);
  if (!_renderer) _renderer = std::make_unique<octave::opengl_renderer>(_functions);
  _renderer->set_viewport(picture.width, picture.height);
  _renderer->set_device_pixel_ratio(scale);
  _renderer->draw(figure);
  _framebuffer.read(picture.rgb);
  return picture;
}

void OffscreenCanvas::print(const octave::graphics_object &figure, const std::string &term,
                            const std::string &fileCommand) {
  int width = 0, height = 0;
  double scale = 1;
  // gl2ps captures what is drawn through OpenGL's feedback mode: samples would be wasted.
  bindFor(figure, width, height, scale, false);
  octave::gl2ps_print(_functions, figure, fileCommand, term);
}

} // namespace tellurix
