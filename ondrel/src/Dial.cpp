#include "ondrel/Dial.h"

#include <cmath>

namespace ondrel {

namespace {
// Closer to the centre than this the direction is mostly noise of the pixel grid.
constexpr double leastRadius = 3.0;

// Direction of pixel seen from centre, counterclockwise on screen (window y points down).
double bearing(const QPointF& pixel, const QPointF& centre) {
  return std::atan2(centre.y() - pixel.y(), pixel.x() - centre.x());
}
}  // namespace

void Dial::start(const QPointF& pixel, const QPointF& centre) {
  _centre = centre;
  _last = pixel;
  _angle = 0.0;
}

double Dial::moveTo(const QPointF& pixel) {
  const QPointF offset = pixel - _centre;
  if (std::hypot(offset.x(), offset.y()) < leastRadius) return _angle;
  const QPointF lastOffset = _last - _centre;
  if (std::hypot(lastOffset.x(), lastOffset.y()) >= leastRadius) {
    // Each step is taken the short way round, so the sum counts whole turns.
    double step = bearing(pixel, _centre) - bearing(_last, _centre);
    step = std::remainder(step, 2.0 * M_PI);
    _angle += step;
  }
  _last = pixel;
  return _angle;
}

}  // namespace ondrel
