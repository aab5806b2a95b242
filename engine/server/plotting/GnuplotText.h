// Plot text that reaches gnuplot stays text. Octave's gnuplot toolkit writes titles, labels,
// legend entries, tick labels, text objects and font names between double quotes into gnuplot
// commands as they are, where a double quote ends the string, a line feed the command, and
// backquotes run a shell command even inside the quotes: a label taken from data could run
// anything. The build makes a copy of the toolkit's m-files with those texts escaped
// (GnuplotTextCopy.cpp), installed beside the server; the server puts it first on its path.
#ifndef TELLURIX_ENGINE_GNUPLOTTEXT_H
#define TELLURIX_ENGINE_GNUPLOTTEXT_H

namespace octave {
class interpreter;
}

namespace tellurix {

// The folder beside the server executable that holds the escaping copy.
extern const char kGnuplotTextFolder[];

// Puts the escaping copy first on the load path. Without a copy made from this very Octave,
// drawing with gnuplot is refused with an error instead (false then).
bool escapeGnuplotText(octave::interpreter &interpreter);

} // namespace tellurix

#endif
