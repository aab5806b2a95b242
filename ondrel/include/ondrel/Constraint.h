// Base of the filters a Frame passes each of its motions through.
#pragma once

#include "Quaternion.h"
#include "Vec.h"

namespace ondrel {

class Frame;

/// A filter that a Frame passes each of its motions through before it makes them
/// (Frame::setConstraint()). This base lets everything through: derive from it and override
/// the two functions for a rule of your own, or use an AxisPlaneConstraint. See \ref constraints.
class Constraint {
public:
  virtual ~Constraint() = default;
  /// Filters translation, given in world coordinates, before frame applies it.
  virtual void constrainTranslation(Vec& translation, Frame* frame) {
    (void)translation;
    (void)frame;
  }
  /// Filters rotation, given in frame's own coordinates, before frame applies it.
  virtual void constrainRotation(Quaternion& rotation, Frame* frame) {
    (void)rotation;
    (void)frame;
  }
  /// The world direction frame may only turn about, or a zero vector when its rotations are
  /// not held to one axis. The mouse turns a frame held to an axis that points at the viewer
  /// like a dial.
  virtual Vec rotationAxisInWorld(const Frame& frame) const {
    (void)frame;
    return {};
  }
};

}  // namespace ondrel
