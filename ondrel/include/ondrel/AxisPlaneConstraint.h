// A constraint described by a type and a direction for translations, and the same for rotations.
// This class only holds the description; WorldConstraint and LocalConstraint apply it.
#pragma once

#include "Constraint.h"

namespace ondrel {

class AxisPlaneConstraint : public Constraint {
public:
  // FREE: no limit; AXIS: only along (about) the direction; PLANE: only within the plane
  // whose normal is the direction (translations only); FORBIDDEN: no motion at all.
  enum Type { FREE = 0, AXIS = 1, PLANE = 2, FORBIDDEN = 3 };

  ~AxisPlaneConstraint() override = default;
  void constrainTranslation(Vec& translation, Frame* frame) override {
    (void)translation;
    (void)frame;
  }
  void constrainRotation(Quaternion& rotation, Frame* frame) override {
    (void)rotation;
    (void)frame;
  }

  Type translationConstraintType() const { return _translationType; }
  void setTranslationConstraintType(Type type) { _translationType = type; }
  Vec translationConstraintDirection() const { return _translationDirection; }
  // Kept at unit length; a zero direction constrains nothing.
  void setTranslationConstraintDirection(const Vec& direction);
  void setTranslationConstraint(Type type, const Vec& direction);

  Type rotationConstraintType() const { return _rotationType; }
  // PLANE means nothing for a rotation and lets every rotation through.
  void setRotationConstraintType(Type type) { _rotationType = type; }
  Vec rotationConstraintDirection() const { return _rotationDirection; }
  void setRotationConstraintDirection(const Vec& direction);
  void setRotationConstraint(Type type, const Vec& direction);

protected:
  // Applies the translation rule with the direction already in world coordinates.
  void filterTranslation(Vec& translation, const Vec& worldDirection) const;
  // Applies the rotation rule with the direction already in the frame's coordinates.
  void filterRotation(Quaternion& rotation, const Vec& localDirection) const;

private:
  Type _translationType{FREE};
  Type _rotationType{FREE};
  Vec _translationDirection;
  Vec _rotationDirection;
};

}  // namespace ondrel
