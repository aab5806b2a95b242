// Where figures are drawn with no display: Octave's own OpenGL renderer, an off-screen context
// and a framebuffer of the figure's size. Pictures are read back as pixels; vector formats go
// through gl2ps, as in Octave's figure windows.
#ifndef TELLURIX_ENGINE_OFFSCREENCANVAS_H
#define TELLURIX_ENGINE_OFFSCREENCANVAS_H

#include <memory>
#include <string>
#include <vector>

#include "TextureSharpFunctions.h"
#include "OffscreenContext.h"
#include "OffscreenFramebuffer.h"

namespace octave {
class graphics_object;
class opengl_renderer;
}

namespace tellurix {

class OffscreenCanvas {
public:
  // A drawn figure: RGB, rows bottom-up, tightly packed.
  struct Picture {
    int width{0};
    int height{0};
    std::vector<unsigned char> rgb;
  };

  OffscreenCanvas();
  ~OffscreenCanvas();
  OffscreenCanvas(const OffscreenCanvas &) = delete;
  OffscreenCanvas &operator=(const OffscreenCanvas &) = delete;

  // Whether OpenGL can be had here; the first call makes the context.
  bool available() { return _context.makeCurrent(); }
  // Why it cannot, when it cannot.
  const std::string &failure() const { return _context.failure(); }
  // Draws the figure at its position's size times its __device_pixel_ratio__, anti-aliased
  // when its graphicssmoothing is on. Octave errors for sizes beyond OpenGL's limit.
  Picture draw(const octave::graphics_object &figure);
  // Octave's gl2ps printing of the figure (term "svg", "eps", ...) to fileCommand, a file
  // name or "| command".
  void print(const octave::graphics_object &figure, const std::string &term,
             const std::string &fileCommand);

private:
  // Makes the context current and binds a framebuffer of the figure's pixel size.
  void bindFor(const octave::graphics_object &figure, int &width, int &height, double &scale,
               bool multisampled);

  OffscreenContext _context;          // declared first: outlives what is made in it
  OffscreenFramebuffer _framebuffer;
  TextureSharpFunctions _functions;
  std::unique_ptr<octave::opengl_renderer> _renderer;
};

} // namespace tellurix

#endif
