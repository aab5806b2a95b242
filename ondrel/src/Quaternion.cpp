/*
 * Rotation quaternions kept as x, y, z, w in _q, w last. They can be built from an axis and angle,
 * from two directions or from rotated axes. They are combined by the Hamilton product and turned
 * into the column-major matrix that rotate also uses. slerp interpolates between two of them.
 * Results that may drift off unit length go through normalize, which falls back to a
 * default-constructed quaternion when the length is zero.
 */
#include "ondrel/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace ondrel {

Quaternion::Quaternion(const Vec& axis, double angle) {
  const double n = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
  // A zero axis leaves the member defaults. Dividing by n in s normalises the axis in passing:
  // axis (0,0,2) at angle pi gives (0, 0, 1, 0).
  if (n == 0.0) return;
  const double s = std::sin(angle / 2.0) / n;
  _q[0] = axis.x * s;
  _q[1] = axis.y * s;
  _q[2] = axis.z * s;
  _q[3] = std::cos(angle / 2.0);
}

Quaternion::Quaternion(const Vec& from, const Vec& to) {
  const Vec a = from.unit(), b = to.unit();
  if (a.squaredNorm() == 0.0f || b.squaredNorm() == 0.0f) return;
  const double cosAngle = std::clamp(double(a * b), -1.0, 1.0);
  Vec axis = a ^ b;
  if (axis.squaredNorm() < 1e-12f) {
    // Directions pointing the same way keep the default. For opposite ones a is crossed with the x
    // axis, or with the y axis when a lies near x and that cross product would be almost zero.
    if (cosAngle > 0.0) return;
    // Opposite directions: any axis orthogonal to a will do.
    axis = std::fabs(a.x) < 0.9f ? a ^ Vec(1, 0, 0) : a ^ Vec(0, 1, 0);
  }
  *this = Quaternion(axis, std::acos(cosAngle));
}

Quaternion Quaternion::fromRotatedAxes(const Vec& x, const Vec& y, const Vec& z) {
  // The matrix with columns x, y and z, read back into a quaternion through its largest
  // diagonal term, which keeps the square root away from zero.
  const double m00 = x.x, m11 = y.y, m22 = z.z;
  const double trace = m00 + m11 + m22;
  double q[4];
  // A positive trace makes w the largest component. Identity axes give trace 3, s = 4, w = 1 and
  // x, y, z = 0.
  if (trace > 0.0) {
    const double s = 2.0 * std::sqrt(trace + 1.0);
    q[3] = s / 4.0;
    q[0] = (double(y.z) - z.y) / s;
    q[1] = (double(z.x) - x.z) / s;
    q[2] = (double(x.y) - y.x) / s;
  } else if (m00 > m11 && m00 > m22) {
    const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
    q[3] = (double(y.z) - z.y) / s;
    q[0] = s / 4.0;
    q[1] = (double(y.x) + x.y) / s;
    q[2] = (double(z.x) + x.z) / s;
  } else if (m11 > m22) {
    const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
    q[3] = (double(z.x) - x.z) / s;
    q[0] = (double(y.x) + x.y) / s;
    q[1] = s / 4.0;
    q[2] = (double(z.y) + y.z) / s;
  } else {
    const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
    q[3] = (double(x.y) - y.x) / s;
    q[0] = (double(z.x) + x.z) / s;
    q[1] = (double(z.y) + y.z) / s;
    q[2] = s / 4.0;
  }
  // Normalising absorbs axes that are not quite orthonormal.
  Quaternion result(q[0], q[1], q[2], q[3]);
  result.normalize();
  return result;
}

// Hamilton product: the result turns by o first, then by this.
Quaternion Quaternion::operator*(const Quaternion& o) const {
  const double* a = _q;
  const double* b = o._q;
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2],
          a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

void Quaternion::normalize() {
  const double n = std::sqrt(_q[0] * _q[0] + _q[1] * _q[1] + _q[2] * _q[2] + _q[3] * _q[3]);
  if (n == 0.0) {
    *this = Quaternion();
    return;
  }
  for (double& c : _q) c /= n;
}

Vec Quaternion::rotate(const Vec& v) const {
  double m[16];
  getMatrix(m);
  return {float(m[0] * v.x + m[4] * v.y + m[8] * v.z),
          float(m[1] * v.x + m[5] * v.y + m[9] * v.z),
          float(m[2] * v.x + m[6] * v.y + m[10] * v.z)};
}

Vec Quaternion::axis() const {
  const Vec a{float(_q[0]), float(_q[1]), float(_q[2])};
  if (a.squaredNorm() == 0.0f) return {0, 0, 1};
  // Pairing the axis with a non-negative w gives q and -q, the same rotation, the same axis; angle
  // uses |w| likewise, so it lies in 0 to pi.
  return _q[3] < 0.0 ? -a.unit() : a.unit();
}

double Quaternion::angle() const {
  const double s = std::sqrt(_q[0] * _q[0] + _q[1] * _q[1] + _q[2] * _q[2]);
  return 2.0 * std::atan2(s, std::fabs(_q[3]));
}

// Column-major, as OpenGL takes it: m[0..2] is the image of the x axis. This is a rotation only
// for a unit quaternion.
void Quaternion::getMatrix(double m[16]) const {
  const double x = _q[0], y = _q[1], z = _q[2], w = _q[3];
  m[0] = 1 - 2 * (y * y + z * z);
  m[1] = 2 * (x * y + z * w);
  m[2] = 2 * (x * z - y * w);
  m[3] = 0;
  m[4] = 2 * (x * y - z * w);
  m[5] = 1 - 2 * (x * x + z * z);
  m[6] = 2 * (y * z + x * w);
  m[7] = 0;
  m[8] = 2 * (x * z + y * w);
  m[9] = 2 * (y * z - x * w);
  m[10] = 1 - 2 * (x * x + y * y);
  m[11] = 0;
  m[12] = m[13] = m[14] = 0;
  m[15] = 1;
}

double Quaternion::dot(const Quaternion& a, const Quaternion& b) {
  return a._q[0] * b._q[0] + a._q[1] * b._q[1] + a._q[2] * b._q[2] + a._q[3] * b._q[3];
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, double t) {
  // q and -q are the same rotation: flip b onto a's side so the turn takes the short way.
  double cosine = dot(a, b);
  const double sign = cosine < 0.0 ? -1.0 : 1.0;
  cosine *= sign;
  double wa = 1.0 - t, wb = t;
  // Nearly equal rotations: the straight blend is as exact and avoids dividing by sin ~ 0.
  if (cosine < 1.0 - 1e-9) {
    const double angle = std::acos(std::min(cosine, 1.0));
    const double s = std::sin(angle);
    wa = std::sin((1.0 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  // Applying the sign to b's weight flips b without copying it.
  wb *= sign;
  Quaternion q(wa * a._q[0] + wb * b._q[0], wa * a._q[1] + wb * b._q[1], wa * a._q[2] + wb * b._q[2],
               wa * a._q[3] + wb * b._q[3]);
  // Needed mainly after the straight blend, whose result falls short of unit length between the
  // ends.
  q.normalize();
  return q;
}

}  // namespace ondrel
