// An AxisPlaneConstraint whose directions are world directions.
#pragma once

#include "AxisPlaneConstraint.h"

namespace ondrel {

class WorldConstraint : public AxisPlaneConstraint {
public:
  void constrainTranslation(Vec& translation, Frame* frame) override;
  void constrainRotation(Quaternion& rotation, Frame* frame) override;
  Vec rotationAxisInWorld(const Frame& frame) const override;
};

}  // namespace ondrel
