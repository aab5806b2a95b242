// Finding the escaping copy of Octave's gnuplot toolkit beside the server and using it.
#include "GnuplotText.h"

#include <fstream>
#include <string>

#include <unistd.h>

#include <octave/oct.h>
#include <octave/error.h>
#include <octave/interpreter.h>
#include <octave/load-path.h>
#include <octave/version.h>

namespace tellurix {

const char kGnuplotTextFolder[] = "tellurix-gnuplot";

namespace {

// Stands in for the toolkit when there is no copy to use: a command-line function, which
// comes before every file on the path.
const char kRefusal[] =
    "function __gnuplot_drawnow__ (varargin)\n"
    "  error (\"gnuplot: the engine draws with gnuplot only through its copy of Octave's "
    "gnuplot toolkit that keeps plot text as text, which is missing or was made for another "
    "Octave; use another graphics toolkit\");\n"
    "endfunction\n";

// The folder of the running server's executable.
std::string serverFolder() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string executable(path, static_cast<std::size_t>(length));
  return executable.substr(0, executable.rfind('/'));
}

// The copy's folder when it was made from this Octave, else "".
std::string usableCopy() {
  const std::string folder = serverFolder() + "/" + kGnuplotTextFolder;
  std::ifstream stamp(folder + "/octave-version");
  std::string version;
  return std::getline(stamp, version) && version == OCTAVE_VERSION ? folder : "";
}

} // namespace

bool escapeGnuplotText(octave::interpreter &interpreter) {
  const std::string copy = usableCopy();
  if (copy.empty()) {
    int status = 0;
    interpreter.eval_string(std::string(kRefusal), true, status, 0);
    return false;
  }
  // Shadowing Octave's own function is the point: no warning about it.
  octave::error_system &errors = interpreter.get_error_system();
  const octave_map options = errors.warning_options();
  errors.set_warning_option("off", "Octave:shadowed-function");
  interpreter.get_load_path().prepend(copy, false);
  errors.set_warning_options(options);
  return true;
}

} // namespace tellurix
