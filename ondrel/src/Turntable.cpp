#include "ondrel/Turntable.h"

#include <algorithm>
#include <cmath>

namespace ondrel::turntable {

Quaternion levelled(const Quaternion& orientation, const Vec& up) {
  const Vec u = up.unit();
  const Vec view = orientation.rotate(Vec(0, 0, -1));
  Vec right = view ^ u;
  // Looking straight along up, any horizontal axis is level: keep the camera's own.
  if (right.squaredNorm() < 1e-10f) right = orientation.rotate(Vec(1, 0, 0)).projectedOnPlane(u);
  right.normalize();
  const Vec cameraUp = (right ^ view).unit();
  return Quaternion::fromRotatedAxes(right, cameraUp, -view);
}

double elevation(const Quaternion& orientation, const Vec& up) {
  const Vec back = orientation.rotate(Vec(0, 0, 1));
  return std::asin(std::clamp(double(back * up.unit()), -1.0, 1.0));
}

Quaternion rotation(const Quaternion& levelOrientation, const Vec& up, double yaw, double pitch) {
  const Vec u = up.unit();
  const double from = elevation(levelOrientation, u);
  const double limit = M_PI / 2.0 - poleMargin;
  const double to = std::clamp(from + pitch, std::min(-limit, from), std::max(limit, from));
  const Quaternion turn(u, yaw);
  const Vec right = turn.rotate(levelOrientation.rotate(Vec(1, 0, 0)));
  // Turning about the camera's right axis by a positive angle lowers its backward axis.
  return Quaternion(right, -(to - from)) * turn;
}

double radiansPerPixel(int width, int height) { return 4.0 / double(std::max(1, std::min(width, height))); }

}  // namespace ondrel::turntable
