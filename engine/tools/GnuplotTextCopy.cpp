// Build tool: writes the escaping copy of Octave's gnuplot toolkit that the server puts first
// on its load path (GnuplotText.h says why). Octave's own files are copied as they are, except
// that the functions producing text for gnuplot are renamed and wrapped by ones that escape
// what they return (kQuotedText).
//
//   gnuplot-text-copy OCTAVE_TOOLKIT_DIR OUTPUT_DIR OCTAVE_VERSION
//
// OCTAVE_TOOLKIT_DIR holds __gnuplot_drawnow__.m and private/; OUTPUT_DIR receives the copy
// and a file "octave-version" naming the Octave it was made from, which the server checks.
#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const char kEntry[] = "__gnuplot_drawnow__";  // the toolkit's one public function

// gnuplot ends a double-quoted string at a double quote and the command at a line feed, and
// substitutes backquotes inside double quotes; a backslash escapes the next character. So
// those characters become octal escapes, which gnuplot turns back into the same characters;
// NULs, which would end the line early, go; an odd run of backslashes at the end gets one
// more, so that it cannot escape the closing quote. Done twice it changes nothing more.
const char kQuotedText[] = R"(## -*- texinfo -*-
## @deftypefn {} {@var{text} =} __gnuplot_quoted_text__ (@var{text})
## @var{text} (char, or a cell of them) as it may stand between double quotes in a gnuplot
## command: it stays text there.
## @end deftypefn
function text = __gnuplot_quoted_text__ (text)
  if (iscell (text))
    text = cellfun (@__gnuplot_quoted_text__, text, "uniformoutput", false);
  elseif (ischar (text) && rows (text) > 1)
    text = char (cellfun (@__gnuplot_quoted_text__, cellstr (text), "uniformoutput", false));
  elseif (ischar (text))
    text(text == "\0") = [];
    text = strrep (text, '"', '\042');
    text = strrep (text, '`', '\140');
    text = strrep (text, "\n", '\012');
    text = strrep (text, "\r", '\015');
    trailing = numel (text) - max ([0, find(text != '\', 1, "last")]);
    if (mod (trailing, 2) == 1)
      text(end+1) = '\';
    endif
  endif
endfunction
)";

// Wrappers appended to __gnuplot_draw_axes__.m, beside the originals renamed *_unquoted.
const char kAxesWrappers[] = R"(
function [str, f, s] = __maybe_munge_text__ (varargin)
  [str, f, s] = __maybe_munge_text___unquoted (varargin{:});
  str = __gnuplot_quoted_text__ (str);
endfunction

function str = __tex2enhanced__ (varargin)
  str = __gnuplot_quoted_text__ (__tex2enhanced___unquoted (varargin{:}));
endfunction

function fontspec = create_fontspec (f, varargin)
  fontspec = create_fontspec_unquoted (__gnuplot_quoted_text__ (f), varargin{:});
endfunction

function do_tics_1 (varargin)
  ## Tick labels for the tex interpreter come back quoted from __tex2enhanced__; an escape
  ## made before it would be read as markup.
  if (! strcmp (varargin{15}, "tex"))
    varargin{5} = __gnuplot_quoted_text__ (varargin{5});
  endif
  do_tics_1_unquoted (varargin{:});
endfunction
)";

// Renamed in __gnuplot_draw_axes__.m; each must be defined exactly once there.
const char *const kWrappedFunctions[] = {"__maybe_munge_text__", "__tex2enhanced__",
                                         "create_fontspec", "do_tics_1"};

bool readFile(const std::string &path, std::string &text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

bool writeFile(const std::string &path, const std::string &text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  return file.write(text.data(), static_cast<std::streamsize>(text.size())) && file.flush();
}

// Renames the definition of function name to name + "_unquoted"; false unless there is
// exactly one.
bool renameDefinition(std::string &text, const std::string &name) {
  const std::regex definition("(^|\n)(function[^\n(]*?\\b)" + name + "(\\s*\\()");
  const auto found = std::distance(std::sregex_iterator(text.begin(), text.end(), definition),
                                   std::sregex_iterator());
  if (found != 1) return false;
  text = std::regex_replace(text, definition, "$1$2" + name + "_unquoted$3");
  return true;
}

// Replaces the one occurrence of what with by; false unless there is exactly one.
bool replaceOnce(std::string &text, const std::string &what, const std::string &by) {
  const std::size_t at = text.find(what);
  if (at == std::string::npos || text.find(what, at + 1) != std::string::npos) return false;
  text.replace(at, what.size(), by);
  return true;
}

// The .m files of a directory, by name.
std::vector<std::string> mFiles(const std::string &directory) {
  std::vector<std::string> names;
  if (DIR *entries = ::opendir(directory.c_str())) {
    while (dirent *entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (name.size() > 2 && name.compare(name.size() - 2, 2, ".m") == 0) names.push_back(name);
    }
    ::closedir(entries);
  }
  return names;
}

bool makeDirectory(const std::string &path) {
  return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Writes the copy; a message when Octave's files are not as expected.
std::string writeCopy(const std::string &toolkit, const std::string &out) {
  std::string entry;
  if (!readFile(toolkit + "/" + kEntry + ".m", entry)) return "no " + std::string(kEntry) + ".m";
  // The window title (from the figure's name) only quotes double quotes.
  if (!replaceOnce(entry, "strrep (get (h, \"name\"), '\"', '\\\"')",
                   "__gnuplot_quoted_text__ (get (h, \"name\"))"))
    return "the window title is not made as expected";
  if (!makeDirectory(out) || !makeDirectory(out + "/private") ||
      !writeFile(out + "/" + kEntry + ".m", entry))
    return "cannot write into " + out;
  // Every private function, so that the copy's calls find their own.
  const std::vector<std::string> privates = mFiles(toolkit + "/private");
  if (privates.empty()) return "no private functions";
  bool axes = false;
  for (const std::string &name : privates) {
    std::string text;
    if (!readFile(toolkit + "/private/" + name, text)) return "cannot read " + name;
    if (name == "__gnuplot_draw_axes__.m") {
      for (const char *function : kWrappedFunctions)
        if (!renameDefinition(text, function))
          return std::string("not one definition of ") + function;
      text += kAxesWrappers;
      axes = true;
    }
    if (!writeFile(out + "/private/" + name, text)) return "cannot write " + name;
  }
  if (!axes) return "no __gnuplot_draw_axes__.m";
  if (!writeFile(out + "/private/__gnuplot_quoted_text__.m", kQuotedText))
    return "cannot write __gnuplot_quoted_text__.m";
  return "";
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: gnuplot-text-copy OCTAVE_TOOLKIT_DIR OUTPUT_DIR OCTAVE_VERSION\n";
    return 2;
  }
  const std::string out = argv[2];
  const std::string problem = writeCopy(argv[1], out);
  if (!problem.empty()) {
    std::cerr << "gnuplot-text-copy: " << argv[1] << ": " << problem << "\n";
    return 1;
  }
  // Written last: a copy without it is not taken.
  return writeFile(out + "/octave-version", std::string(argv[3]) + "\n") ? 0 : 1;
}
