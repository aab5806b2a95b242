// The graphics toolkit of a server with no display: Octave's OpenGL renderer drawing into an
// off-screen canvas. Registered under the name "qt", the name Octave's print, getframe and
// saveas test for before they take the OpenGL path (they would refuse invisible figures under
// any other name), so those m-files run unchanged, as they do for Octave's own figure windows.
#ifndef TELLURIX_ENGINE_OFFSCREENTOOLKIT_H
#define TELLURIX_ENGINE_OFFSCREENTOOLKIT_H

#include <memory>
#include <string>

#include <octave/oct.h>
#include <octave/graphics-toolkit.h>

namespace octave {
class interpreter;
}

namespace tellurix {

class OffscreenCanvas;

class OffscreenToolkit : public octave::base_graphics_toolkit {
public:
  static const char kName[];
  // What root's screenpixelsperinch and screensize say: a common desktop screen, where without
  // a display Octave would say 72 and 1 x 1.
  static const double kScreenPixelsPerInch;
  static const int kScreenWidth;
  static const int kScreenHeight;

  OffscreenToolkit(octave::interpreter &interpreter, std::shared_ptr<OffscreenCanvas> canvas);

  bool is_valid() const override { return true; }
  // A new figure is drawn on the canvas; when OpenGL cannot be had, by gnuplot.
  bool initialize(const octave::graphics_object &object) override;
  void finalize(const octave::graphics_object &) override {}
  // Keeps figures invisible: there is no screen to show them on.
  void update(const octave::graphics_object &object, int property) override;
  void redraw_figure(const octave::graphics_object &) const override {}
  void show_figure(const octave::graphics_object &) const override {}
  void print_figure(const octave::graphics_object &object, const std::string &term,
                    const std::string &fileCommand, const std::string &) const override;
  // The figure's pixels, height x width x 3 uint8, as getframe and print's raster formats take.
  uint8NDArray get_pixels(const octave::graphics_object &object) const override;
  Matrix get_canvas_size(const graphics_handle &handle) const override;
  double get_screen_resolution() const override { return kScreenPixelsPerInch; }
  Matrix get_screen_size() const override;
  Matrix get_text_extent(const octave::graphics_object &) const override;
  void close() override {}

private:
  // Warns once, then makes gnuplot the toolkit of this and every later figure.
  void fallBackToGnuplot(const octave::graphics_object &figure);
  // Turns the figure's visible property off where something turned it on.
  static void keepInvisible(const octave::graphics_object &figure);

  octave::interpreter &_interpreter;
  std::shared_ptr<OffscreenCanvas> _canvas;
};

// Registers the toolkit and makes it the default, before the load path is initialised (where
// gnuplot registers). Returns the canvas figures are drawn on.
std::shared_ptr<OffscreenCanvas> registerOffscreenToolkit(octave::interpreter &interpreter);
// Sets the root's screen properties (read-only from m-code) to the toolkit's screen.
void describeScreen(octave::interpreter &interpreter);

} // namespace tellurix

#endif
