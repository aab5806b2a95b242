// Octave's print with the file name kept out of its shell commands. print.m puts the name in
// double quotes on the command lines it runs (gl2ps pipelines, gnuplot, ghostscript), so a
// name holding $( ), backquotes or a double quote would run commands or break them. The
// server's print gives Octave's a plain name in the scratch directory instead, then copies
// what it wrote to the file asked for. It also refuses a resolution that is not a number of
// dots per inch, where Octave's writes a 1x1 picture and says nothing.
#ifndef TELLURIX_ENGINE_PRINTFILENAMES_H
#define TELLURIX_ENGINE_PRINTFILENAMES_H

namespace octave {
class interpreter;
}

namespace tellurix {

class PrivateDirectory;

// Installs `print` as a locked command-line function, ahead of print.m on the load path and
// kept by `clear all`; saveas reaches it too. scratchDirectory must outlive the interpreter.
void guardPrintFileNames(octave::interpreter &interpreter, const PrivateDirectory &scratchDirectory);

} // namespace tellurix

#endif
