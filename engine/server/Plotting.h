// Plotting in a server that has no display: figures are drawn off screen by gnuplot and handed
// back as PNG bytes by the built-in __engine_figures__.
#ifndef TELLURIX_ENGINE_PLOTTING_H
#define TELLURIX_ENGINE_PLOTTING_H

namespace octave {
class interpreter;
}

namespace tellurix {

class PrivateDirectory;

// Makes new figures invisible (there is no screen to show them on), keeps plot text from
// gnuplot's syntax and installs __engine_figures__, which renders through files in
// scratchDirectory (which must outlive the interpreter).
void preparePlotting(octave::interpreter &interpreter, const PrivateDirectory &scratchDirectory);

} // namespace tellurix

#endif
