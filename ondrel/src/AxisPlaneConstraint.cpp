#include "ondrel/AxisPlaneConstraint.h"

#include <cmath>

namespace ondrel {

namespace {
// Squared ratio below which a rotation axis counts as perpendicular to the constraint's
// direction: well above float rounding (about 1e-14), far below any deliberate tilt.
constexpr float perpendicularTolerance = 1e-10f;
}  // namespace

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
  case PLANE:
    break;
  case AXIS: {
    if (localDirection.squaredNorm() == 0.0f) break;
    // Keep the angle, turn about the part of the axis that lies along the direction.
    const Vec axisPart{float(rotation.x()), float(rotation.y()), float(rotation.z())};
    const Vec kept = axisPart.projectedOnAxis(localDirection);
    // The direction comes out of a change of coordinates with float rounding: a turn about a
    // perpendicular axis leaves a tiny remainder that would otherwise get the whole angle,
    // spinning the frame about the direction in whichever sense the rounding fell.
    if (kept.squaredNorm() <= perpendicularTolerance * axisPart.squaredNorm()) {
      rotation = Quaternion();
      break;
    }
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
