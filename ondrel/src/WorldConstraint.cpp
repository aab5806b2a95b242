/*
 * Applies the stored constraint directions as world coordinates: translations are filtered by the
 * direction as it stands, and rotations by the direction mapped into the frame first.
 */
#include "ondrel/WorldConstraint.h"

#include "ondrel/Frame.h"

namespace ondrel {

void WorldConstraint::constrainTranslation(Vec& translation, Frame* frame) {
  (void)frame;
  filterTranslation(translation, translationConstraintDirection());
}

void WorldConstraint::constrainRotation(Quaternion& rotation, Frame* frame) {
  filterRotation(rotation, frame->transformOf(rotationConstraintDirection()));
}

Vec WorldConstraint::rotationAxisInWorld(const Frame& frame) const {
  (void)frame;
  return rotationConstraintType() == AXIS ? rotationConstraintDirection() : Vec();
}

}  // namespace ondrel
