// Plotting in a server that has no display: figures are drawn off screen (Octave's OpenGL
// renderer, or gnuplot for who picks it) and handed back as PNG bytes by the built-in
// __engine_figures__.
#ifndef TELLURIX_ENGINE_PLOTTING_H
#define TELLURIX_ENGINE_PLOTTING_H

namespace octave {
class interpreter;
}

namespace tellurix {

class PrivateDirectory;

// Registers the off-screen toolkit as the default for new figures. Call before the interpreter
// initialises its load path, where gnuplot registers itself.
void registerToolkit(octave::interpreter &interpreter);
// Makes new figures invisible (there is no screen to show them on), describes a screen to the
// root, keeps plot text from gnuplot's syntax and installs __engine_figures__; gnuplot draws
// through files in scratchDirectory (which must outlive the interpreter).
// The environment the server draws in, whatever a client's environment says: Qt off screen,
// the scratch directory as runtime directory where none is set.
void keepDrawingSettings(const PrivateDirectory &scratchDirectory);
void preparePlotting(octave::interpreter &interpreter, const PrivateDirectory &scratchDirectory);

} // namespace tellurix

#endif
