// An AxisPlaneConstraint whose directions are given in the constrained frame's own coordinates.
#pragma once

#include "AxisPlaneConstraint.h"

namespace ondrel {

/// An AxisPlaneConstraint whose directions are given in the constrained frame's own coordinates.
class LocalConstraint : public AxisPlaneConstraint {
public:
  /// Applies the translation rule, its direction taken in the constrained frame's own coordinates.
  void constrainTranslation(Vec& translation, Frame* frame) override;
  /// Applies the rotation rule, its axis taken in the constrained frame's own coordinates.
  void constrainRotation(Quaternion& rotation, Frame* frame) override;
  Vec rotationAxisInWorld(const Frame& frame) const override;
};

}  // namespace ondrel
