// Octave asks its toolkit for pixels (getframe, print's raster formats) and for vector output
// (print's -dsvg, -dpdf, -deps through gl2ps); both are drawn on the off-screen canvas.
#include "OffscreenToolkit.h"
#include "OffscreenCanvas.h"

#include <octave/graphics.h>
#include <octave/gtk-manager.h>
#include <octave/interpreter.h>

namespace tellurix {

const char OffscreenToolkit::kName[] = "qt";
const double OffscreenToolkit::kScreenPixelsPerInch = 96;
const int OffscreenToolkit::kScreenWidth = 1920;
const int OffscreenToolkit::kScreenHeight = 1080;

OffscreenToolkit::OffscreenToolkit(octave::interpreter &interpreter,
                                   std::shared_ptr<OffscreenCanvas> canvas)
    : octave::base_graphics_toolkit(kName), _interpreter(interpreter), _canvas(std::move(canvas)) {}

// Only figures are accepted; any other object gets false. When the canvas has no OpenGL, the
// figure is still accepted, but it is handed to gnuplot.
bool OffscreenToolkit::initialize(const octave::graphics_object &object) {
  if (!object.isa("figure")) return false;
  if (!_canvas->available()) {
    fallBackToGnuplot(object);
    return true;  // by gnuplot, which then finalizes it as its own
  }
  keepInvisible(object);  // made visible before the toolkit was told of it
  return true;
}

void OffscreenToolkit::keepInvisible(const octave::graphics_object &object) {
  octave::graphics_object figure(object);
  auto &properties = dynamic_cast<octave::figure::properties &>(figure.get_properties());
  // Turned off only when it is on. If setting it reaches update again, the figure is invisible by
  // then and the call stops there.
  if (properties.is_visible()) properties.set_visible("off");
}

void OffscreenToolkit::fallBackToGnuplot(const octave::graphics_object &figure) {
  warning_with_id("Octave:engine:no-opengl",
                  "figures are drawn by gnuplot: there is no OpenGL here (%s)",
                  _canvas->failure().c_str());
  // No longer offered; every later figure takes gnuplot from the root's default, which
  // graphics_toolkit sets, and this one is handed over now.
  _interpreter.get_gtk_manager().unregister_toolkit(kName);
  // Run through the interpreter, so the root's default toolkit becomes gnuplot before this figure
  // is moved over.
  _interpreter.feval("graphics_toolkit", ovl("gnuplot"), 0);
  octave::graphics_object handedOver(figure);
  // Only this figure's own toolkit property is switched here; later figures take theirs from the
  // root's default set just above.
  handedOver.set("__graphics_toolkit__", "gnuplot");
}

void OffscreenToolkit::update(const octave::graphics_object &object, int property) {
  if (property == octave::base_properties::ID_VISIBLE && object.isa("figure"))
    keepInvisible(object);
}

void OffscreenToolkit::print_figure(const octave::graphics_object &object,
                                    const std::string &term, const std::string &fileCommand,
                                    const std::string &) const {
  // Drawn from the enclosing figure, so a print asked of a child object still prints the whole
  // figure.
  _canvas->print(object.get_ancestor("figure"), term, fileCommand);
}

uint8NDArray OffscreenToolkit::get_pixels(const octave::graphics_object &object) const {
  // Anything but a figure yields an empty array.
  if (!object.isa("figure")) return uint8NDArray();
  const OffscreenCanvas::Picture picture = _canvas->draw(object);
  const octave_idx_type width = picture.width, height = picture.height;
  uint8NDArray pixels(dim_vector(height, width, 3));
  uint8_t *out = reinterpret_cast<uint8_t *>(pixels.fortran_vec());
  // Column-major height x width x 3 from interleaved RGB rows stored bottom-up.
  for (octave_idx_type column = 0; column < width; ++column)
    for (octave_idx_type row = 0; row < height; ++row) {
      // Output row 0 is the picture's top, which the canvas stores last. For width 4 and height 3,
      // row 0 and column 1 read stored row 2, at byte (2*4+1)*3 = 27.
      const unsigned char *pixel = picture.rgb.data() + ((height - 1 - row) * width + column) * 3;
      // This is the column-major index in the red plane. Green and blue sit one and two planes of
      // width*height bytes further on.
      const octave_idx_type at = row + column * height;
      out[at] = pixel[0];
      out[at + width * height] = pixel[1];
      out[at + 2 * width * height] = pixel[2];
    }
  return pixels;
}

Matrix OffscreenToolkit::get_canvas_size(const graphics_handle &handle) const {
  // Stays 0 by 0 for a handle that is not a live figure.
  Matrix size(1, 2, 0.0);
  octave::graphics_object figure = _interpreter.get_gh_manager().get_object(handle);
  if (figure.valid_object() && figure.isa("figure")) {
    const Matrix box =
        dynamic_cast<const octave::figure::properties &>(figure.get_properties())
            .get_boundingbox(true);
    // Elements 2 and 3 of the bounding box are its width and height in pixels.
    size(0) = box(2);
    size(1) = box(3);
  }
  return size;
}

Matrix OffscreenToolkit::get_screen_size() const {
  Matrix size(1, 2);
  size(0) = kScreenWidth;
  size(1) = kScreenHeight;
  return size;
}

Matrix OffscreenToolkit::get_text_extent(const octave::graphics_object &) const {
  return Matrix(1, 4, 0.0);  // uicontrols are not drawn
}

std::shared_ptr<OffscreenCanvas> registerOffscreenToolkit(octave::interpreter &interpreter) {
  // The toolkit and the caller hold the same canvas, so pictures from get_pixels and from the
  // caller are drawn on one canvas.
  auto canvas = std::make_shared<OffscreenCanvas>();
  octave::gtk_manager &toolkits = interpreter.get_gtk_manager();
  toolkits.register_toolkit(OffscreenToolkit::kName);
  toolkits.load_toolkit(octave::graphics_toolkit(new OffscreenToolkit(interpreter, canvas)));
  return canvas;
}

void describeScreen(octave::interpreter &interpreter) {
  octave::graphics_object root = interpreter.get_gh_manager().get_object(0);
  auto &properties = dynamic_cast<octave::root_figure::properties &>(root.get_properties());
  Matrix screen(1, 4);
  // This is Octave's position form: left and bottom at 1, then width and height. monitorpositions
  // gets the same single monitor.
  screen(0) = screen(1) = 1;
  screen(2) = OffscreenToolkit::kScreenWidth;
  screen(3) = OffscreenToolkit::kScreenHeight;
  properties.set_screenpixelsperinch(OffscreenToolkit::kScreenPixelsPerInch);
  properties.set_screensize(screen);
  properties.set_monitorpositions(screen);
  // Bits per pixel, as for the three 8-bit channels get_pixels returns.
  properties.set_screendepth(24.0);
}

} // namespace tellurix
