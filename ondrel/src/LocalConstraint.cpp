/*
 * Reads the constraint's directions in the frame's own coordinates and applies them.
 */
#include "ondrel/LocalConstraint.h"

#include "ondrel/Frame.h"

namespace ondrel {

void LocalConstraint::constrainTranslation(Vec& translation, Frame* frame) {
  // The direction is turned into world axes, matching the translation.
  filterTranslation(translation, frame->inverseTransformOf(translationConstraintDirection()));
}

void LocalConstraint::constrainRotation(Quaternion& rotation, Frame* frame) {
  (void)frame;
  // Used as given, because Frame appends rotations in local coordinates.
  filterRotation(rotation, rotationConstraintDirection());
}

Vec LocalConstraint::rotationAxisInWorld(const Frame& frame) const {
  // Gives the zero vector for any type other than AXIS.
  return rotationConstraintType() == AXIS ? frame.inverseTransformOf(rotationConstraintDirection()) : Vec();
}

}  // namespace ondrel
