// A mouse dial: the angle the cursor sweeps round a centre point, counted through every turn,
// so one circle drawn round the centre is one full turn whatever its size.
#pragma once

#include <QPointF>

namespace ondrel {

/// The angle the cursor sweeps round a centre, through whole turns.
class Dial {
public:
  /// Starts at pixel, round centre (window pixels, y down).
  void start(const QPointF& pixel, const QPointF& centre);
  /// Follows the cursor to pixel and returns the angle swept since start(): radians,
  /// counterclockwise on screen positive. Points too near the centre to give a direction are
  /// skipped.
  double moveTo(const QPointF& pixel);
  /// The angle swept since start(), radians, counterclockwise on screen positive.
  double angle() const { return _angle; }

private:
  QPointF _centre;
  QPointF _last;
  double _angle{};
};

}  // namespace ondrel
