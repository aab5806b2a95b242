// print with the file name as data: Octave's print.m writes to a plain name in the scratch
// directory, and the files it made are copied to the names asked for.
#include "PrintFileNames.h"

#include "PrivateDirectory.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <octave/oct.h>
#include <octave/interpreter.h>
#include <octave/ov-builtin.h>
#include <octave/ov-usr-fcn.h>
#include <octave/parse.h>
#include <octave/symtab.h>

namespace tellurix {
namespace {

const char kPrint[] = "print";
const char kPrintHelp[] =
    "-*- texinfo -*-\n"
    "@deftypefn {} {} print (@dots{})\n"
    "Octave's @code{print} (see @code{help print.m} in Octave's manual), with the file name\n"
    "written as given: it never reaches a shell command.\n"
    "@end deftypefn";

const PrivateDirectory *scratch;

bool isName(const std::string &arg) { return !arg.empty() && arg[0] != '-'; }

// -rNUMBER: Octave takes str2double of it, so NaN, a negative or a word gives a 1x1 picture.
void checkResolution(const std::string &arg) {
  if (arg.size() < 3 || arg.compare(0, 2, "-r") != 0) return;
  const char *text = arg.c_str() + 2;
  char *end = nullptr;
  const double dots = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(dots) || dots < 0)
    error("print: resolution '%s' is not a number of dots per inch (-r0 is the screen's)", text);
}

// The extension Octave reads the device from, when it is one a command line can hold as is.
bool plainExtension(const std::string &extension) {
  if (extension.empty()) return false;
  for (char c : extension)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Copies the file at from to the file at to, which opens as the shell's redirection print.m
// uses would open it (relative to the working directory, links followed); false with errno.
bool copyFile(const std::string &from, const std::string &to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool copied = out >= 0;
  char buffer[65536];
  for (ssize_t got; copied && (got = ::read(in, buffer, sizeof buffer)) != 0;) {
    copied = got > 0;
    for (ssize_t put = 0; copied && put < got;) {
      const ssize_t wrote = ::write(out, buffer + put, got - put);
      copied = wrote > 0;
      if (copied) put += wrote;
    }
  }
  const int failure = errno;
  ::close(in);
  if (out >= 0 && ::close(out) != 0 && copied) return false;
  errno = failure;
  return copied;
}

// Moves a file print made to the name it stands for.
void deliver(const std::string &made, const std::string &to) {
  const bool copied = copyFile(made, to);
  const int failure = errno;
  ::unlink(made.c_str());
  if (!copied) error("print: cannot write '%s': %s", to.c_str(), std::strerror(failure));
}

// The files in the scratch directory whose names begin with stem and go on: what print made.
std::vector<std::string> madeFrom(const std::string &stem) {
  std::vector<std::string> made;
  if (DIR *folder = ::opendir(scratch->path().c_str())) {
    while (const dirent *entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0)
        made.push_back(name);
    }
    ::closedir(folder);
  }
  return made;
}

// The name print would write to, as Octave's own option parser makes it (the name asked for,
// tilde expanded, with the device's suffix where it has no dot).
std::string nameOctaveWrites(octave::interpreter &interpreter, const octave_value &print,
                             const octave_value_list &args) {
  static octave_value parser;
  if (!parser.is_defined()) {
    const std::string file = print.user_function_value()->fcn_file_name();
    const std::string folder = file.substr(0, file.rfind('/')) + "/private";
    parser = octave::load_fcn_from_file(folder + "/__print_parse_opts__.m", folder, "", "",
                                        "__print_parse_opts__");
    if (!parser.is_defined()) error("print: Octave's __print_parse_opts__.m is missing");
  }
  const octave_value_list parsed = interpreter.feval(parser, args, 1);
  return parsed.length() > 0 ? parsed(0).scalar_map_value().getfield("name").string_value() : "";
}

octave_value_list printWithPlainName(octave::interpreter &interpreter, const octave_value_list &args,
                                     int) {
  octave_value original = interpreter.get_symbol_table().find_user_function(kPrint);
  if (!original.is_defined()) error("print: Octave's print.m is not on the load path");
  int nameAt = -1;
  for (int i = 0; i < args.length(); ++i) {
    if (!args(i).is_string()) continue;
    const std::string arg = args(i).string_value();
    checkResolution(arg);
    if (isName(arg)) nameAt = i;
  }
  if (nameAt < 0) return interpreter.feval(original, args, 0);

  const std::string asked = nameOctaveWrites(interpreter, original, args);
  // Octave reads the device from what follows the name's last dot: the plain name keeps it
  // where a shell reads it as it is (else print fails on the device, as it would have).
  const std::size_t dot = asked.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : asked.substr(dot + 1);
  std::string stem = "print-XXXXXX";
  const int reserved = scratch->createFile(stem);
  if (reserved < 0) error("print: cannot make a file in the session's scratch directory");
  ::close(reserved);
  // Never the reserved stem itself, which goes before what print made is looked for.
  const std::string plain = stem + (dot == std::string::npos ? "_"
                                    : plainExtension(extension) ? "." + extension : ".x");
  octave_value_list plainArgs = args;
  plainArgs(nameAt) = scratch->path() + "/" + plain;
  // -append adds pages to what the file holds: the plain name starts with it.
  for (int i = 0; i < args.length(); ++i)
    if (args(i).is_string() && args(i).string_value() == "-append" &&
        ::access(asked.c_str(), F_OK) == 0 && !copyFile(asked, scratch->path() + "/" + plain))
      error("print: cannot read '%s': %s", asked.c_str(), std::strerror(errno));
  const std::string askedStem = dot == std::string::npos ? asked : asked.substr(0, dot);
  try {
    interpreter.feval(original, plainArgs, 0);
  } catch (...) {
    for (const std::string &made : madeFrom(stem)) scratch->removeFile(made);
    scratch->removeFile(stem);
    throw;
  }
  scratch->removeFile(stem);
  for (const std::string &made : madeFrom(stem)) {
    const std::string target = made.compare(0, plain.size(), plain) == 0
                                   ? asked + made.substr(plain.size())
                                   : askedStem + made.substr(stem.size());
    deliver(scratch->path() + "/" + made, target);
  }
  return octave_value_list();
}

} // namespace

void guardPrintFileNames(octave::interpreter &interpreter, const PrivateDirectory &scratchDirectory) {
  scratch = &scratchDirectory;
  octave_value print(new octave_builtin(printWithPlainName, kPrint, "tellurix-engine-server",
                                        kPrintHelp));
  print.function_value()->lock();
  interpreter.get_symbol_table().install_cmdline_function(kPrint, print);
}

} // namespace tellurix
