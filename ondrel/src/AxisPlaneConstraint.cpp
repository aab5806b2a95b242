#include "ondrel/AxisPlaneConstraint.h"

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
    // Keep the twist about the direction (swing-twist decomposition): exact for a turn about
    // the direction, nothing for one at right angles, and continuous in between, so a drag
    // a pixel off the perpendicular turns a little, not the whole angle.
    const Vec d = localDirection.unit();
    const double along = rotation.x() * d.x + rotation.y() * d.y + rotation.z() * d.z;
    rotation = Quaternion(d, 2.0 * std::atan2(along, rotation.w()));
    break;
  }
  case FORBIDDEN:
    rotation = Quaternion();
    break;
  }
}

}  // namespace ondrel
