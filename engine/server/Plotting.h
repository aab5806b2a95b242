// Plotting in a server that has no display: figures are drawn off screen by gnuplot and handed
// back as PNG bytes by the built-in __engine_figures__.
#ifndef TELLURIX_ENGINE_PLOTTING_H
#define TELLURIX_ENGINE_PLOTTING_H

#include <string>

namespace octave {
class interpreter;
}

namespace tellurix {

// Makes new figures invisible (there is no screen to show them on) and installs
// __engine_figures__, which renders through files in scratchDirectory.
void preparePlotting(octave::interpreter &interpreter, const std::string &scratchDirectory);
// Where __engine_figures__ renders from now on (a spare engine gets its own directory).
void setPlottingScratch(const std::string &scratchDirectory);

} // namespace tellurix

#endif
