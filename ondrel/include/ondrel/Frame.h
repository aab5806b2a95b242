// A coordinate system: a position and an orientation in the world, with an optional constraint.
#pragma once

#include "Quaternion.h"
#include "Vec.h"

namespace ondrel {

class Constraint;

class Frame {
public:
  Frame() = default;
  Frame(const Vec& position, const Quaternion& orientation);
  virtual ~Frame() = default;

  Vec position() const { return _position; }
  Quaternion orientation() const { return _orientation; }
  void setPosition(const Vec& position) { _position = position; }
  void setOrientation(const Quaternion& orientation);
  void setPositionAndOrientation(const Vec& position, const Quaternion& orientation);

  // Moves by translation (world coordinates) after the constraint has filtered it.
  void translate(Vec& translation);
  void translate(const Vec& translation);
  // Turns about the frame's origin by rotation (frame coordinates), constraint first.
  void rotate(Quaternion& rotation);
  void rotate(const Quaternion& rotation);
  // Turns about point (world coordinates) by rotation (frame coordinates), constraint first.
  void rotateAroundPoint(Quaternion& rotation, const Vec& point);
  void rotateAroundPoint(const Quaternion& rotation, const Vec& point);

  // World point to frame coordinates, and back.
  Vec coordinatesOf(const Vec& world) const;
  Vec inverseCoordinatesOf(const Vec& local) const;
  // World direction to frame coordinates, and back (no translation).
  Vec transformOf(const Vec& world) const;
  Vec inverseTransformOf(const Vec& local) const;

  // Frame to world transform: 16 doubles in OpenGL's column-major order, valid until
  // the frame next changes.
  const double* matrix() const;
  void getMatrix(double m[16]) const;

  // The constraint is not owned; null for none.
  Constraint* constraint() const { return _constraint; }
  void setConstraint(Constraint* constraint) { _constraint = constraint; }

private:
  Vec _position;
  Quaternion _orientation;
  Constraint* _constraint{};
  mutable double _matrix[16]{};
};

}  // namespace ondrel
