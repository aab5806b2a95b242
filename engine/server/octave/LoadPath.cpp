// Octave runs a directory's PKG_ADD file through `source`, which first looks the file's name
// up as a function. That lookup always fails for PKG_ADD, and a failed lookup rescans the
// whole load path (every directory read, every entry stat'ed, every function map rebuilt)
// in case a file appeared. So each PKG_ADD file on the default path cost a rescan at start.
// Here the path is set with PKG_ADD files held back, then they run in the same order, in
// the base workspace, parsed and called as `source` parses and calls them.
#include "LoadPath.h"

#include <list>
#include <string>

#include <octave/file-ops.h>
#include <octave/file-stat.h>
#include <octave/oct-env.h>
#include <octave/interpreter.h>
#include <octave/load-path.h>
#include <octave/ov-usr-fcn.h>
#include <octave/parse.h>
#include <octave/pt-eval.h>

namespace tellurix {
namespace {

constexpr const char kPackageAddFile[] = "PKG_ADD";

void runPackageAddFile(octave::interpreter &interpreter, const std::string &directory) {
  const std::string file = octave::sys::file_ops::concat(directory, kPackageAddFile);
  if (!octave::sys::file_stat(file).exists()) return;
  const std::string fullName = octave::sys::env::make_absolute(file);
  // What the interpreter's own PKG_ADD runner does with a failure: report it and go on with
  // the next directory.
  try {
    octave_value code = octave::parse_fcn_file(interpreter, fullName, file, directory, "", "",
                                               true, true, false, false);
    if (code.is_user_code()) code.user_code_value()->call(interpreter.get_evaluator(), 0);
  } catch (const octave::interrupt_exception &) {
    interpreter.recover_from_exception();
  } catch (const octave::execution_exception &failure) {
    interpreter.handle_exception(failure);
  }
}

} // namespace

void initializeLoadPath(octave::interpreter &interpreter) {
  // While this is false the load path adds directories without running their PKG_ADD files.
  octave_interpreter_ready = false;
  interpreter.initialize_load_path(true);
  octave_interpreter_ready = true;
  // The current directory is put in front of the path last, so its PKG_ADD runs last.
  std::list<std::string> directories = interpreter.get_load_path().dir_list();
  if (!directories.empty() && directories.front() == ".")
    directories.splice(directories.end(), directories, directories.begin());
  for (const std::string &directory : directories) runPackageAddFile(interpreter, directory);
}

} // namespace tellurix
