/*
 * Filters the motion applied to a frame: a translation and a rotation each pass through their own
 * constraint type and a direction that is stored as a unit vector. filterTranslation works on a
 * direction given in world coordinates, and filterRotation on one given in local coordinates. AXIS
 * keeps only the part of the motion along the direction, PLANE keeps the part across it, FORBIDDEN
 * zeroes the motion and FREE passes it through. A zero direction leaves AXIS and PLANE motion
 * unchanged, and rotation treats PLANE like FREE.
 */
#include "AxisPlaneConstraint.h"

#include <cmath>

namespace ondrel {

void AxisPlaneConstraint::setTranslationConstraintDirection(const Vec& direction) {
  _translationDirection = direction.unit();
}

void AxisPlaneConstraint::setTranslationConstraint(Type type, const Vec& direction) {
  setTranslationConstraintType(type);
  setTranslationConstraintDirection(direction);
}

void AxisPlaneConstraint::setRotationConstraintDirection(const Vec& direction) {
  _rotationDirection = direction.unit();
}

void AxisPlaneConstraint::setRotationConstraint(Type type, const Vec& direction) {
  setRotationConstraintType(type);
  setRotationConstraintDirection(direction);
}

void AxisPlaneConstraint::filterTranslation(Vec& translation, const Vec& worldDirection) const {
  // A zero direction has no axis or plane to project on, so AXIS and PLANE then let the
  // translation through as it is.
  const bool hasDirection = worldDirection.squaredNorm() > 0.0f;
  switch (_translationType) {
  case FREE:
    break;
  case AXIS:
    if (hasDirection) translation = translation.projectedOnAxis(worldDirection);
    break;
  case PLANE:
    if (hasDirection) translation = translation.projectedOnPlane(worldDirection);
    break;
  case FORBIDDEN:
    translation = Vec();
    break;
  }
}

void AxisPlaneConstraint::filterRotation(Quaternion& rotation, const Vec& localDirection) const {
  switch (_rotationType) {
  case FREE:
  // PLANE has no rotation rule, so a rotation passes through unchanged, as it does under FREE.
  case PLANE:
    break;
  case AXIS: {
    if (localDirection.squaredNorm() == 0.0f) break;
    // Keep the angle, turn about the part of the axis that lies along the direction.
    const Vec axisPart{float(rotation.x()), float(rotation.y()), float(rotation.z())};
    const Vec kept = axisPart.projectedOnAxis(localDirection);
    // w is clamped to [-1, 1] so acos stays in its domain; w = 0.5 gives 2·acos(0.5) ≈ 2.094 rad,
    // and that angle is kept about the projected axis.
    const double angle = 2.0 * std::acos(std::fmax(-1.0, std::fmin(1.0, rotation.w())));
    rotation = Quaternion(kept, angle);
    break;
  }
  case FORBIDDEN:
    rotation = Quaternion();
    break;
  }
}

}  // namespace ondrel
