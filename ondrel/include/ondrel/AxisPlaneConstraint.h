// A constraint described by a type and a direction for translations, and the same for rotations.
// This class only holds the description; WorldConstraint and LocalConstraint apply it.
#pragma once

#include "Constraint.h"

namespace ondrel {

/// A constraint described by a Type and a direction for translations, and the same for
/// rotations. This class only holds the description and lets every motion through;
/// WorldConstraint and LocalConstraint apply it, the directions in world or in frame
/// coordinates.
class AxisPlaneConstraint : public Constraint {
public:
  /// What a motion may do, relative to the constraint's direction.
  enum Type {
    FREE = 0,      ///< no limit
    AXIS = 1,      ///< only along the direction (translations) or about it (rotations)
    PLANE = 2,     ///< only within the plane whose normal is the direction (translations only)
    FORBIDDEN = 3  ///< no motion at all
  };

  ~AxisPlaneConstraint() override = default;
  /// Lets every translation through: the subclasses apply the description.
  void constrainTranslation(Vec& translation, Frame* frame) override {
    (void)translation;
    (void)frame;
  }
  /// Lets every rotation through: the subclasses apply the description.
  void constrainRotation(Quaternion& rotation, Frame* frame) override {
    (void)rotation;
    (void)frame;
  }

  /// The rule for translations.
  Type translationConstraintType() const { return _translationType; }
  /// Sets the rule for translations.
  void setTranslationConstraintType(Type type) { _translationType = type; }
  /// The direction of the rule for translations: the axis, or the plane's normal.
  Vec translationConstraintDirection() const { return _translationDirection; }
  /// Kept at unit length; a zero direction constrains nothing.
  void setTranslationConstraintDirection(const Vec& direction);
  /// Sets the rule for translations and its direction at once.
  void setTranslationConstraint(Type type, const Vec& direction);

  /// The rule for rotations.
  Type rotationConstraintType() const { return _rotationType; }
  /// PLANE means nothing for a rotation and lets every rotation through.
  void setRotationConstraintType(Type type) { _rotationType = type; }
  /// The axis of the rule for rotations.
  Vec rotationConstraintDirection() const { return _rotationDirection; }
  /// Sets the axis of the rule for rotations, kept at unit length; a zero direction
  /// constrains nothing.
  void setRotationConstraintDirection(const Vec& direction);
  /// Sets the rule for rotations and its axis at once.
  void setRotationConstraint(Type type, const Vec& direction);

protected:
  /// Applies the translation rule with the direction already in world coordinates.
  void filterTranslation(Vec& translation, const Vec& worldDirection) const;
  /// Applies the rotation rule with the direction already in the frame's coordinates.
  void filterRotation(Quaternion& rotation, const Vec& localDirection) const;

private:
  Type _translationType{FREE};
  Type _rotationType{FREE};
  Vec _translationDirection;
  Vec _rotationDirection;
};

}  // namespace ondrel
