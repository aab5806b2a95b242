// Plotting with no display, and the built-in that turns open figures into PNG bytes.
#include "Plotting.h"
#include "engine_facts.h"
#include "OffscreenCanvas.h"
#include "OffscreenToolkit.h"
#include "PngEncoder.h"

#include "GnuplotText.h"
#include "PrintFileNames.h"
#include "PrivateDirectory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <octave/oct.h>
#include <octave/graphics.h>
#include <octave/interpreter.h>
#include <octave/ov-builtin.h>
#include <octave/symtab.h>

namespace tellurix {
namespace {

const char kFiguresFunction[] = TELLURIX_FIGURES_FUNCTION;
const char kFiguresHelp[] =
    "-*- texinfo -*-\n"
    "@deftypefn {} {@var{pictures} =} " TELLURIX_FIGURES_FUNCTION " (@var{close})\n"
    "Every open figure, lowest number first, as a cell of structs with fields @code{number},\n"
    "@code{png} (the PNG file's bytes, uint8), @code{width} and @code{height} (pixels, the\n"
    "figure's position size).  With @var{close} true the figures are closed once all are\n"
    "rendered.\n"
    "@end deftypefn";

const PrivateDirectory *scratch;  // where gnuplot draws pictures before they are read back
std::weak_ptr<OffscreenCanvas> offscreen;  // the toolkit's canvas, gone with the interpreter

// A picture file of the scratch directory, made there for the renderer to write into and
// removed when the scope ends, whether the rendering succeeded or threw.
class PictureFile {
public:
  PictureFile() : _name("figure-XXXXXX.png"), _fd(scratch->createFile(_name)) {
    if (_fd < 0) error("%s: no picture file can be made in %s", kFiguresFunction,
                       scratch->path().c_str());
  }
  ~PictureFile() {
    scratch->removeFile(_name);
    ::close(_fd);
  }
  PictureFile(const PictureFile &) = delete;
  PictureFile &operator=(const PictureFile &) = delete;

  std::string path() const { return scratch->path() + "/" + _name; }
  // What the renderer wrote, read through the descriptor made with the file, and only while
  // the name still is that file: nothing written through a link put in its place is read.
  std::vector<unsigned char> bytes() const {
    if (!scratch->stillHolds(_name, _fd))
      error("%s: the picture file was replaced while it was drawn", kFiguresFunction);
    struct stat status {};
    if (::fstat(_fd, &status) != 0 || status.st_size == 0)
      error("%s: the renderer wrote no picture", kFiguresFunction);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::pread(_fd, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(done));
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }

private:
  std::string _name;
  int _fd;
};

// Width and height from the PNG header: 8-byte signature, then the IHDR chunk's length and
// tag, then the two big-endian 32-bit sizes.
void pngSize(const std::vector<unsigned char> &png, double &width, double &height) {
  if (png.size() < 24 || !std::equal(kPngSignature, kPngSignature + 8, png.begin()) ||
      !std::equal(png.begin() + 12, png.begin() + 16, "IHDR"))
    error("%s: the renderer's output is not a PNG file", kFiguresFunction);
  auto bigEndian = [&png](std::size_t at) {
    return (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
           (std::uint32_t(png[at + 2]) << 8) | std::uint32_t(png[at + 3]);
  };
  width = bigEndian(16);
  height = bigEndian(20);
}

// A figure gnuplot is to draw, refused beyond what it can: cairo makes no surface much larger
// (and gnuplot, failing, leaves print waiting for ever), and 16384 is also the most an OpenGL
// renderbuffer of Mesa's holds.
constexpr double kMaxPictureSide = 16384;
void checkDrawableSize(octave::interpreter &interpreter, double number) {
  const Matrix position =
      interpreter.feval("getpixelposition", ovl(number), 1)(0).matrix_value();
  const double width = std::round(position(2)), height = std::round(position(3));
  if (!(width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide))
    error("%s: figure %g is %g by %g pixels; a picture is 1 to %g pixels a side",
          kFiguresFunction, number, width, height, kMaxPictureSide);
}

octave_scalar_map pictureMap(double number, const std::vector<unsigned char> &bytes) {
  octave_scalar_map picture;
  double width = 0, height = 0;
  pngSize(bytes, width, height);
  uint8NDArray png(dim_vector(static_cast<octave_idx_type>(bytes.size()), 1));
  std::copy(bytes.begin(), bytes.end(), png.fortran_vec());
  picture.assign("number", number);
  picture.assign("png", png);
  picture.assign("width", width);
  picture.assign("height", height);
  return picture;
}

// gnuplot's pngcairo draws one pixel per point of the figure's paper size (print sets the
// figure's position to it). A paper of the figure's pixel size in points gives the picture the
// figure's size whatever the screen's pixels per inch; the paper is put back afterwards.
class PaperOfPixelSize {
public:
  explicit PaperOfPixelSize(octave::graphics_object figure) : _figure(figure) {
    for (const char *name : kPaper) _saved.push_back(_figure.get(name));
    const Matrix box =
        dynamic_cast<const octave::figure::properties &>(_figure.get_properties())
            .get_boundingbox(true);
    Matrix paper(1, 4, 0.0);
    paper(2) = box(2);
    paper(3) = box(3);
    _figure.set("paperunits", "points");
    _figure.set("paperposition", paper);
  }
  ~PaperOfPixelSize() {
    try {
      for (std::size_t i = 0; i < _saved.size(); ++i) _figure.set(kPaper[i], _saved[i]);
    } catch (...) {
    }
  }
  PaperOfPixelSize(const PaperOfPixelSize &) = delete;
  PaperOfPixelSize &operator=(const PaperOfPixelSize &) = delete;

private:
  static constexpr const char *kPaper[] = {"paperunits", "paperposition", "paperpositionmode"};
  octave::graphics_object _figure;
  std::vector<octave_value> _saved;
};

// Through gnuplot, the toolkit of figures made after graphics_toolkit ('gnuplot').
std::vector<unsigned char> gnuplotPng(octave::interpreter &interpreter, double number) {
  checkDrawableSize(interpreter, number);
  const PictureFile file;
  const std::string path = file.path();
  PaperOfPixelSize paper(interpreter.get_gh_manager().get_object(number));
  // print refuses a figure with no axes; a hidden, invisible one lets it draw the empty figure.
  octave_value standIn;
  if (interpreter.feval("findall", ovl(number, "-depth", 1.0, "type", "axes"), 1)(0).isempty())
    standIn = interpreter.feval("__go_axes__", ovl(number, "visible", "off", "handlevisibility",
                                                   "off"), 1)(0);
  try {
    // pngcairo draws directly at the figure's pixel size; -dpng would go through PostScript.
    interpreter.feval("print", ovl(number, "-dpngcairo", path), 0);
  } catch (...) {
    // The error (or interrupt) in flight is the one to report, not a failure to tidy up.
    try {
      if (standIn.is_defined()) interpreter.feval("delete", ovl(standIn), 0);
    } catch (...) {
    }
    throw;
  }
  if (standIn.is_defined()) interpreter.feval("delete", ovl(standIn), 0);
  return file.bytes();
}

octave_scalar_map renderFigure(octave::interpreter &interpreter, double number) {
  const octave::graphics_object figure = interpreter.get_gh_manager().get_object(number);
  const std::shared_ptr<OffscreenCanvas> canvas = offscreen.lock();
  if (!canvas || figure.get("__graphics_toolkit__").string_value() != OffscreenToolkit::kName)
    return pictureMap(number, gnuplotPng(interpreter, number));
  const OffscreenCanvas::Picture picture = canvas->draw(figure);
  return pictureMap(number, encodePng(picture.rgb.data(), picture.width, picture.height, true));
}

octave_value_list renderFigures(octave::interpreter &interpreter, const octave_value_list &args,
                                int) {
  if (args.length() > 1) print_usage();
  const bool closeThem = args.length() == 1 && args(0).bool_value();
  // findall, not get(0, "children"): figures whose handles are hidden are open all the same.
  const octave_value_list found = interpreter.feval("findall", ovl(0.0, "type", "figure"), 1);
  const NDArray handles = found(0).array_value();
  std::vector<double> numbers(handles.data(), handles.data() + handles.numel());
  std::sort(numbers.begin(), numbers.end());
  interpreter.get_gh_manager().process_events();  // as getframe does: callbacks first
  Cell pictures(dim_vector(1, static_cast<octave_idx_type>(numbers.size())));
  for (std::size_t i = 0; i < numbers.size(); ++i)
    pictures(static_cast<octave_idx_type>(i)) = renderFigure(interpreter, numbers[i]);
  // Closed only once every one rendered, so a failure leaves them all open.
  if (closeThem && !numbers.empty()) {
    RowVector toClose(static_cast<octave_idx_type>(numbers.size()));
    std::copy(numbers.begin(), numbers.end(), toClose.fortran_vec());
    interpreter.feval("close", ovl(toClose), 0);
  }
  return ovl(pictures);
}

} // namespace

void registerToolkit(octave::interpreter &interpreter) {
  offscreen = registerOffscreenToolkit(interpreter);
}

void keepDrawingSettings(const PrivateDirectory &scratchDirectory) {
  // print's -dsvg and -dpdf convert gl2ps output with octave-svgconvert, a Qt program: no
  // display for it either, and a runtime directory it need not complain of or make (a
  // template has no directory yet: its spares set it when they have theirs).
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const char *runtime = getenv("XDG_RUNTIME_DIR");
  if ((!runtime || !*runtime) && !scratchDirectory.path().empty())
    setenv("XDG_RUNTIME_DIR", scratchDirectory.path().c_str(), 1);
  // Mesa (from 23) keeps compiled shaders in ~/.cache: a session writes only in its directory.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

void preparePlotting(octave::interpreter &interpreter, const PrivateDirectory &scratchDirectory) {
  scratch = &scratchDirectory;
  escapeGnuplotText(interpreter);
  guardPrintFileNames(interpreter, scratchDirectory);
  describeScreen(interpreter);
  keepDrawingSettings(scratchDirectory);
  // gnuplot, there for who picks it, notices it is no longer Octave's choice: not news here.
  try {
    int status = 0;
    interpreter.eval_string(std::string("warning ('off', 'Octave:gnuplot-graphics');"
                            "set (0, 'defaultfigurevisible', 'off');"),
                            true, status, 0);
  } catch (const octave::execution_exception &) {
    interpreter.recover_from_exception();  // plotting then fails as Octave says; nothing else
  }
  interpreter.get_symbol_table().install_built_in_function(
      kFiguresFunction, octave_value(new octave_builtin(renderFigures, kFiguresFunction,
                                                        "tellurix-engine-server", kFiguresHelp)));
}

} // namespace tellurix
