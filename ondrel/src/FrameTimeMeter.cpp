#include "ondrel/FrameTimeMeter.h"

#include <algorithm>

namespace ondrel {

void FrameTimeMeter::add(std::int64_t nanoseconds) {
  if (!_warmedUp) {
    _warmedUp = true;
    return;
  }
  _samples[_next] = nanoseconds;
  _next = (_next + 1) % window;
  _count = std::min(_count + 1, window);
}

double FrameTimeMeter::milliseconds() const {
  if (_count == 0) return 0.0;
  std::array<std::int64_t, window> sorted = _samples;
  // The lower median: with two frames, the faster, since a slow one is the likelier outlier.
  const int middle = (_count - 1) / 2;
  std::nth_element(sorted.begin(), sorted.begin() + middle, sorted.begin() + _count);
  return double(sorted[middle]) / 1e6;
}

double FrameTimeMeter::framesPerSecond() const {
  const double ms = milliseconds();
  return ms > 0.0 ? 1000.0 / ms : 0.0;
}

}  // namespace ondrel
