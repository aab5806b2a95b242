// The interpreter's function search path, set up as Octave sets it at start.
#ifndef TELLURIX_ENGINE_LOADPATH_H
#define TELLURIX_ENGINE_LOADPATH_H

namespace octave {
class interpreter;
}

namespace tellurix {

// Sets the default path and runs each of its directories' PKG_ADD files, as Octave does,
// without the whole rescan of the path that running each of them through `source` costs.
void initializeLoadPath(octave::interpreter &interpreter);

} // namespace tellurix

#endif
