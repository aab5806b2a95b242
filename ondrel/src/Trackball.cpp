#include "ondrel/Trackball.h"

#include <cmath>

namespace ondrel::trackball {

Vec projectOnBall(float x, float y) {
  const float d2 = x * x + y * y;
  const float z = d2 < 0.5f ? std::sqrt(1.0f - d2) : 0.5f / std::sqrt(d2);
  return {x, y, z};
}

Quaternion rotation(float x0, float y0, float x1, float y1) {
  const Vec a = projectOnBall(x0, y0).unit();
  const Vec b = projectOnBall(x1, y1).unit();
  const Vec axis = a ^ b;
  Quaternion q(axis.x, axis.y, axis.z, a * b);
  q.normalize();
  return q;
}

}  // namespace ondrel::trackball
