// Plotting with no display, and the built-in that turns open figures into PNG bytes.
#include "Plotting.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <octave/oct.h>
#include <octave/interpreter.h>
#include <octave/ov-builtin.h>
#include <octave/symtab.h>

namespace tellurix {
namespace {

const char kFiguresFunction[] = "__engine_figures__";
const char kFiguresHelp[] =
    "-*- texinfo -*-\n"
    "@deftypefn {} {@var{pictures} =} __engine_figures__ (@var{close})\n"
    "Every open figure, lowest number first, as a cell of structs with fields @code{number},\n"
    "@code{png} (the PNG file's bytes, uint8), @code{width} and @code{height} (pixels, the\n"
    "figure's position size).  With @var{close} true the figures are closed once all are\n"
    "rendered.\n"
    "@end deftypefn";

std::string scratch;  // where pictures are drawn before they are read back

// Removes the file when the scope ends, whether the rendering succeeded or threw.
class FileRemover {
public:
  explicit FileRemover(std::string path) : _path(std::move(path)) {}
  ~FileRemover() { std::remove(_path.c_str()); }
  FileRemover(const FileRemover &) = delete;
  FileRemover &operator=(const FileRemover &) = delete;

private:
  std::string _path;
};

std::vector<unsigned char> fileBytes(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) error("%s: the renderer wrote no picture", kFiguresFunction);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>());
}

// Width and height from the PNG header: 8-byte signature, then the IHDR chunk's length and
// tag, then the two big-endian 32-bit sizes.
void pngSize(const std::vector<unsigned char> &png, double &width, double &height) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 24 || !std::equal(signature, signature + 8, png.begin()) ||
      !std::equal(png.begin() + 12, png.begin() + 16, "IHDR"))
    error("%s: the renderer's output is not a PNG file", kFiguresFunction);
  auto bigEndian = [&png](std::size_t at) {
    return (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
           (std::uint32_t(png[at + 2]) << 8) | std::uint32_t(png[at + 3]);
  };
  width = bigEndian(16);
  height = bigEndian(20);
}

octave_scalar_map renderFigure(octave::interpreter &interpreter, double number) {
  const std::string path = scratch + "/figure.png";
  FileRemover remover(path);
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
  const std::vector<unsigned char> bytes = fileBytes(path);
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

octave_value_list renderFigures(octave::interpreter &interpreter, const octave_value_list &args,
                                int) {
  if (args.length() > 1) print_usage();
  const bool closeThem = args.length() == 1 && args(0).bool_value();
  // findall, not get(0, "children"): figures whose handles are hidden are open all the same.
  const octave_value_list found = interpreter.feval("findall", ovl(0.0, "type", "figure"), 1);
  const NDArray handles = found(0).array_value();
  std::vector<double> numbers(handles.data(), handles.data() + handles.numel());
  std::sort(numbers.begin(), numbers.end());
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

void setPlottingScratch(const std::string &scratchDirectory) { scratch = scratchDirectory; }

void preparePlotting(octave::interpreter &interpreter, const std::string &scratchDirectory) {
  setPlottingScratch(scratchDirectory);
  // gnuplot is the only toolkit that draws without a display; its notice is meant for desktops.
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
