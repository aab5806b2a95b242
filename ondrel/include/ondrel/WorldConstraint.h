// An AxisPlaneConstraint whose directions are world directions.
#pragma once

#include "AxisPlaneConstraint.h"

namespace ondrel {

/// An AxisPlaneConstraint whose directions are given in world coordinates.
class WorldConstraint : public AxisPlaneConstraint {
public:
  /// Applies the translation rule, its direction taken in world coordinates.
  void constrainTranslation(Vec& translation, Frame* frame) override;
  /// Applies the rotation rule, its axis taken in world coordinates.
  void constrainRotation(Quaternion& rotation, Frame* frame) override;
  Vec rotationAxisInWorld(const Frame& frame) const override;
};

}  // namespace ondrel
