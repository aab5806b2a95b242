// An AxisPlaneConstraint whose directions are given in the constrained frame's own coordinates.
#pragma once

#include "AxisPlaneConstraint.h"

namespace ondrel {

class LocalConstraint : public AxisPlaneConstraint {
public:
  void constrainTranslation(Vec& translation, Frame* frame) override;
  void constrainRotation(Quaternion& rotation, Frame* frame) override;
  Vec rotationAxisInWorld(const Frame& frame) const override;
};

}  // namespace ondrel
