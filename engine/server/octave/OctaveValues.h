// Octave values to and from wire values.
#ifndef TELLURIX_ENGINE_OCTAVEVALUES_H
#define TELLURIX_ENGINE_OCTAVEVALUES_H

#include "Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <octave/oct.h>

namespace tellurix {

// Octave arrays whose data a sent value borrows.
using KeptData = std::vector<std::shared_ptr<void>>;

// A wire value that borrows the data of Octave arrays, which `keep` holds alive (and
// unchanged) for as long as the value is in use. Classes that cannot travel (function
// handles, objects) become reported-only nodes naming their class. False with a message
// when memory runs out or the value nests too deep.
// splitRoom, where given, says where the halves of a complex array (bytes each) may be
// split into, side by side (nullptr: blocks of their own).
using SplitRoom = std::function<void *(std::size_t bytes)>;
bool toWireValue(const octave_value &value, wire::Value &out, KeptData &keep,
                 std::string &error, const SplitRoom &splitRoom = nullptr);

// An Octave value made from a received wire value, adopting its blocks (allocated with
// wire::heapAllocator()) where Octave's layout is the wire's. False with a message for
// reported-only classes and shapes Octave cannot hold.
bool fromWireValue(wire::Value &value, octave_value &out, std::string &error);

} // namespace tellurix

#endif
