#include "ondrel/CameraPath.h"

#include <algorithm>
#include <cmath>

namespace ondrel {

namespace {
// A segment the camera does not move along (it only turns) still takes this share of an
// average segment's time, so it neither flashes past nor divides by zero.
constexpr double leastWeightShare = 0.1;

Vec blend(const Vec& a, double wa, const Vec& b, double wb) {
  return {float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z)};
}

double distance(const Vec& a, const Vec& b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

void CameraPath::clear() {
  _keys.clear();
  _closingDuration = -1.0;
}

void CameraPath::addKey(const Pose& pose) { addKey(pose, _keys.empty() ? 0.0 : _keys.back().time + 1.0); }

bool CameraPath::addKey(const Pose& pose, double time) {
  if (!std::isfinite(time) || (!_keys.empty() && !(time > _keys.back().time))) return false;
  _keys.push_back({pose, time});
  return true;
}

bool CameraPath::setKeyTime(int index, double time) {
  if (index < 0 || index >= keyCount() || !std::isfinite(time)) return false;
  if (index > 0 && !(time > _keys[index - 1].time)) return false;
  if (index + 1 < keyCount() && !(time < _keys[index + 1].time)) return false;
  _keys[index].time = time;
  return true;
}

double CameraPath::chordWeight(int from, int to) const {
  return distance(_keys[from].pose.position, _keys[to].pose.position);
}

void CameraPath::spreadTimesByDistance(double seconds) {
  const int n = keyCount();
  if (n < 2 || !(seconds > 0.0) || !std::isfinite(seconds)) return;
  // Segment i runs from key i to key i + 1; the last one, when looped, back to key 0.
  const int segments = _looped ? n : n - 1;
  std::vector<double> weights;
  double chordSum = 0.0;
  int moving = 0;
  for (int i = 0; i < segments; ++i) {
    weights.push_back(chordWeight(i, (i + 1) % n));
    chordSum += weights.back();
    if (weights.back() > 0.0) ++moving;
  }
  const double least = moving > 0 ? leastWeightShare * chordSum / moving : 1.0;
  double total = 0.0;
  for (double& w : weights) total += (w = std::max(w, least));

  double time = _keys.front().time;
  for (int i = 0; i + 1 < n; ++i) {
    time += seconds * weights[i] / total;
    _keys[i + 1].time = time;
  }
  _closingDuration = _looped ? seconds * weights.back() / total : -1.0;
}

void CameraPath::setClosingDuration(double seconds) {
  _closingDuration = std::isfinite(seconds) && seconds > 0.0 ? seconds : -1.0;
}

double CameraPath::closingDuration() const {
  const int n = keyCount();
  if (n < 2) return 0.0;
  if (_closingDuration > 0.0) return _closingDuration;
  // The path's mean speed along its chords, with the same least share as a spread path.
  const double openTime = _keys.back().time - _keys.front().time;
  double length = 0.0;
  for (int i = 0; i + 1 < n; ++i) length += chordWeight(i, i + 1);
  const double meanSegment = openTime / (n - 1);
  if (length <= 0.0) return meanSegment;
  return std::max(chordWeight(n - 1, 0) * openTime / length, leastWeightShare * meanSegment);
}

double CameraPath::duration() const {
  if (_keys.size() < 2) return 0.0;
  return _keys.back().time - _keys.front().time + (_looped ? closingDuration() : 0.0);
}

CameraPath::Key CameraPath::extendedKey(int index) const {
  const int n = keyCount();
  if (!_looped) return _keys[std::clamp(index, 0, n - 1)];
  const int laps = index >= 0 ? index / n : -((n - 1 - index) / n);
  Key key = _keys[index - laps * n];
  key.time += laps * duration();
  return key;
}

Vec CameraPath::tangentAt(int index) const {
  const int n = keyCount();
  if (n < 2) return {};
  const Key prev = extendedKey(index - 1), here = extendedKey(index), next = extendedKey(index + 1);
  auto velocity = [](const Key& a, const Key& b) {
    return blend(b.pose.position, 1.0 / (b.time - a.time), a.pose.position, -1.0 / (b.time - a.time));
  };
  if (!_looped && (index == 0 || index == n - 1)) {
    const bool first = index == 0;
    const Vec chord = first ? velocity(here, next) : velocity(prev, here);
    if (n == 2) return chord;
    // A natural end: no acceleration at the first and the last key.
    return blend(chord, 1.5, tangentAt(first ? 1 : n - 2), -0.5);
  }
  // The slope at this key of the parabola through it and its two neighbours: with keys unevenly
  // spaced in time, each side's velocity weighs by the other side's duration.
  const double before = here.time - prev.time, after = next.time - here.time;
  return blend(velocity(here, next), before / (before + after), velocity(prev, here), after / (before + after));
}

CameraPath::Pose CameraPath::poseAt(double elapsed) const {
  const int n = keyCount();
  if (n == 0) return {};
  if (n == 1 || !std::isfinite(elapsed)) return _keys.front().pose;
  const double period = duration();
  if (_looped) {
    elapsed = std::fmod(elapsed, period);
    if (elapsed < 0.0) elapsed += period;
  } else {
    elapsed = std::clamp(elapsed, 0.0, period);
  }
  const double time = startTime() + elapsed;

  // The segment from key i to key i + 1 (key n being the first again, one period on).
  const auto after = std::upper_bound(_keys.begin(), _keys.end(), time,
                                      [](double t, const Key& key) { return t < key.time; });
  const int last = _looped ? n - 1 : n - 2;
  const int i = std::clamp(int(after - _keys.begin()) - 1, 0, last);
  const Key a = extendedKey(i), b = extendedKey(i + 1);
  const double h = b.time - a.time;
  const double u = std::clamp((time - a.time) / h, 0.0, 1.0);

  // Cubic Hermite basis: the spline passes through both keys with the tangents there.
  const double u2 = u * u, u3 = u2 * u;
  const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  const Vec ta = tangentAt(i), tb = tangentAt(_looped ? (i + 1) % n : i + 1);
  const Vec position = blend(blend(a.pose.position, h00, b.pose.position, h01), 1.0, blend(ta, h10 * h, tb, h11 * h),
                             1.0);
  return {position, Quaternion::slerp(a.pose.orientation, b.pose.orientation, u)};
}

}  // namespace ondrel
