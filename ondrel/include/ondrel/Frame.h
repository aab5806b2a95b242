// A coordinate system: a position and an orientation in the world, with an optional constraint.
#pragma once

#include "Quaternion.h"
#include "Vec.h"

namespace ondrel {

class Constraint;

/// A coordinate system in the world: a position and an orientation. Every motion given to
/// translate() or rotate() passes through the frame's Constraint first, if it has one. Draw in
/// a frame with `glMultMatrixd(frame.matrix())`; see \ref camera_and_frames.
class Frame {
public:
  /// The world's own axes, at the origin.
  Frame() = default;
  /// A frame at position (world coordinates), turned by orientation.
  Frame(const Vec& position, const Quaternion& orientation);
  virtual ~Frame() = default;

  /// The frame's origin, in world coordinates.
  Vec position() const { return _position; }
  /// The rotation from world axes to the frame's axes.
  Quaternion orientation() const { return _orientation; }
  /// Puts the origin at position, bypassing the constraint.
  void setPosition(const Vec& position) { _position = position; }
  /// Turns the frame to orientation (normalised), bypassing the constraint.
  void setOrientation(const Quaternion& orientation);
  /// Both at once, bypassing the constraint.
  void setPositionAndOrientation(const Vec& position, const Quaternion& orientation);

  /// Moves by translation (world coordinates) after the constraint has filtered it; on return
  /// translation holds the motion made.
  void translate(Vec& translation);
  /// Moves by translation (world coordinates) after the constraint has filtered it.
  void translate(const Vec& translation);
  /// Turns about the frame's origin by rotation (frame coordinates), constraint first; on
  /// return rotation holds the rotation made.
  void rotate(Quaternion& rotation);
  /// Turns about the frame's origin by rotation (frame coordinates), constraint first.
  void rotate(const Quaternion& rotation);
  /// Turns about point (world coordinates) by rotation (frame coordinates), constraint first;
  /// on return rotation holds the rotation made.
  void rotateAroundPoint(Quaternion& rotation, const Vec& point);
  /// Turns about point (world coordinates) by rotation (frame coordinates), constraint first.
  void rotateAroundPoint(const Quaternion& rotation, const Vec& point);

  /// A world point in frame coordinates.
  Vec coordinatesOf(const Vec& world) const;
  /// A point in frame coordinates, in world coordinates.
  Vec inverseCoordinatesOf(const Vec& local) const;
  /// A world direction in frame coordinates (turned, not moved).
  Vec transformOf(const Vec& world) const;
  /// A direction in frame coordinates, in world coordinates (turned, not moved).
  Vec inverseTransformOf(const Vec& local) const;

  /// Frame to world transform: 16 doubles in OpenGL's column-major order, for
  /// `glMultMatrixd`; valid until the frame next changes.
  const double* matrix() const;
  /// Copies the frame to world transform into m, column-major.
  void getMatrix(double m[16]) const;

  /// The constraint every motion passes through; not owned, null for none.
  Constraint* constraint() const { return _constraint; }
  /// Sets the constraint (not owned; it must outlive its use here); null for none.
  void setConstraint(Constraint* constraint) { _constraint = constraint; }

private:
  Vec _position;
  Quaternion _orientation;
  Constraint* _constraint{};
  mutable double _matrix[16]{};
};

}  // namespace ondrel
