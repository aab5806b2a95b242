// A rotation as a unit quaternion, kept in double precision.
#pragma once

#include "Vec.h"

namespace ondrel {

class Quaternion {
public:
  // The identity rotation.
  Quaternion() = default;
  // Components x, y, z (the axis part) and w.
  Quaternion(double x, double y, double z, double w) : _q{x, y, z, w} {}
  // Rotation of angle radians about axis (any non-zero length); identity for a zero axis.
  Quaternion(const Vec& axis, double angle);
  // The shortest rotation that turns direction from onto direction to.
  Quaternion(const Vec& from, const Vec& to);
  // The rotation that turns the x, y and z axes onto x, y and z, which must be a right-handed
  // orthonormal basis.
  static Quaternion fromRotatedAxes(const Vec& x, const Vec& y, const Vec& z);

  double operator[](int i) const { return _q[i]; }
  double x() const { return _q[0]; }
  double y() const { return _q[1]; }
  double z() const { return _q[2]; }
  double w() const { return _q[3]; }

  // Composition: (a * b).rotate(v) == a.rotate(b.rotate(v)).
  Quaternion operator*(const Quaternion& o) const;
  Quaternion inverse() const { return {-_q[0], -_q[1], -_q[2], _q[3]}; }
  void normalize();

  Vec rotate(const Vec& v) const;
  Vec inverseRotate(const Vec& v) const { return inverse().rotate(v); }

  // Unit rotation axis (the +z axis for the identity) and angle in [0, pi].
  Vec axis() const;
  double angle() const;

  // The rotation as a column-major 4x4 matrix, as OpenGL takes it.
  void getMatrix(double m[16]) const;

  // Four-dimensional dot product: the cosine of half the angle between two rotations.
  static double dot(const Quaternion& a, const Quaternion& b);
  // Spherical interpolation from a (t = 0) to b (t = 1) at constant angular speed, the
  // short way round.
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, double t);

private:
  double _q[4]{0.0, 0.0, 0.0, 1.0};
};

}  // namespace ondrel
