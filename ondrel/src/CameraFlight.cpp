#include "ondrel/CameraFlight.h"

#include <algorithm>

namespace ondrel {

namespace {
float mix(float a, float b, double s) { return float(a + (b - a) * s); }
Vec mix(const Vec& a, const Vec& b, double s) { return a + (b - a) * float(s); }
}  // namespace

Vec CameraFlight::pivotAt(double s) const { return mix(pivotFrom, pivotTo, std::clamp(s, 0.0, 1.0)); }

float CameraFlight::halfHeightAt(double s) const { return mix(halfHeightFrom, halfHeightTo, std::clamp(s, 0.0, 1.0)); }

CameraPath::Pose CameraFlight::poseAt(double s) const {
  s = std::clamp(s, 0.0, 1.0);
  if (s >= 1.0) return to;
  const Quaternion orientation = Quaternion::slerp(from.orientation, to.orientation, s);
  // The camera's place about the pivot, in its own axes: the start's and the end's, their
  // lengths and directions mixed apart, so the distance goes evenly from one to the other.
  const Vec start = from.orientation.inverseRotate(from.position - pivotFrom);
  const Vec end = to.orientation.inverseRotate(to.position - pivotTo);
  const float distance = mix(start.norm(), end.norm(), s);
  Vec direction = mix(start.norm() > 0.0f ? start.unit() : Vec(0, 0, 1), end.norm() > 0.0f ? end.unit() : Vec(0, 0, 1), s);
  direction = direction.norm() > 1e-6f ? direction.unit() : Vec(0, 0, 1);
  return {pivotAt(s) + orientation.rotate(direction * distance), orientation};
}

}  // namespace ondrel
