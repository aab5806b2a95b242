/*
 * Turns mouse drags into rotations. Points are scaled into a unit disc about a centre and lifted
 * onto a sphere joined to a hyperbolic sheet, and the turn between the two lifted points becomes a
 * quaternion.
 */
#include "ondrel/Trackball.h"

#include <algorithm>
#include <cmath>

namespace ondrel::trackball {

Vec projectOnBall(float x, float y) {
  const float d2 = x * x + y * y;
  // The sphere and the sheet meet at d2 = 0.5, where both give z = sqrt(0.5).
  const float z = d2 < 0.5f ? std::sqrt(1.0f - d2) : 0.5f / std::sqrt(d2);
  return {x, y, z};
}

Quaternion rotation(float x0, float y0, float x1, float y1) {
  const Vec a = projectOnBall(x0, y0).unit();
  const Vec b = projectOnBall(x1, y1).unit();
  const Vec axis = a ^ b;
  // (a×b, a·b), once normalised, turns by twice the angle between a and b.
  Quaternion q(axis.x, axis.y, axis.z, a * b);
  q.normalize();
  return q;
}

Quaternion dragRotation(const QPoint& from, const QPoint& to, const Vec& centre, int width, int height) {
  // Half the shorter side is one unit, and y is flipped so that up is positive.
  const float radius = 0.5f * float(std::min(width, height));
  return rotation((float(from.x()) - centre.x) / radius, (centre.y - float(from.y())) / radius,
                  (float(to.x()) - centre.x) / radius, (centre.y - float(to.y())) / radius);
}

}  // namespace ondrel::trackball
