// A rotation as a unit quaternion, kept in double precision.
#pragma once

#include "Vec.h"

namespace ondrel {

/// A rotation, as a unit quaternion in double precision. Compose rotations with `*`; turn
/// vectors with rotate().
class Quaternion {
public:
  /// The identity rotation.
  Quaternion() = default;
  /// Components x, y, z (the axis part) and w.
  Quaternion(double x, double y, double z, double w) : _q{x, y, z, w} {}
  /// Rotation of angle radians about axis (any non-zero length); identity for a zero axis.
  Quaternion(const Vec& axis, double angle);
  /// The shortest rotation that turns direction from onto direction to.
  Quaternion(const Vec& from, const Vec& to);
  /// The rotation that turns the x, y and z axes onto x, y and z, which must be a right-handed
  /// orthonormal basis.
  static Quaternion fromRotatedAxes(const Vec& x, const Vec& y, const Vec& z);

  /// Component i: 0, 1, 2 for x, y, z; 3 for w.
  double operator[](int i) const { return _q[i]; }
  /// The x component (of the axis part).
  double x() const { return _q[0]; }
  /// The y component (of the axis part).
  double y() const { return _q[1]; }
  /// The z component (of the axis part).
  double z() const { return _q[2]; }
  /// The w component: the cosine of half the angle.
  double w() const { return _q[3]; }

  /// Composition: (a * b).rotate(v) == a.rotate(b.rotate(v)).
  Quaternion operator*(const Quaternion& o) const;
  /// The opposite rotation.
  Quaternion inverse() const { return {-_q[0], -_q[1], -_q[2], _q[3]}; }
  /// Scales the components to unit length, so the quaternion is a rotation again.
  void normalize();

  /// v turned by this rotation.
  Vec rotate(const Vec& v) const;
  /// v turned by the inverse rotation.
  Vec inverseRotate(const Vec& v) const { return inverse().rotate(v); }

  /// The unit rotation axis; the +z axis for the identity.
  Vec axis() const;
  /// The rotation angle about axis(), in [0, pi] radians.
  double angle() const;

  /// The rotation as a column-major 4x4 matrix, as OpenGL takes it.
  void getMatrix(double m[16]) const;

  /// Four-dimensional dot product: the cosine of half the angle between two rotations.
  static double dot(const Quaternion& a, const Quaternion& b);
  /// Spherical interpolation from a (t = 0) to b (t = 1) at constant angular speed, the
  /// short way round.
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, double t);

private:
  double _q[4]{0.0, 0.0, 0.0, 1.0};
};

}  // namespace ondrel
