/*
 * Moves the camera along a stored CameraPath or through a CameraFlight on a precise timer, calling
 * the redraw callback after each pose and emitting finished at the end. Whether _flight holds a
 * value decides which of the two each tick follows; play clears it and fly sets it.
 */
#include "ondrel/CameraAnimator.h"

#include "ondrel/Camera.h"

#include <algorithm>

namespace ondrel {

CameraAnimator::CameraAnimator(Camera& camera, std::function<void()> redraw, QObject* parent)
    : QObject(parent), _camera(camera), _redraw(std::move(redraw)) {
  _timer.setInterval(tickMilliseconds);
  _timer.setTimerType(Qt::PreciseTimer);
  connect(&_timer, &QTimer::timeout, this, &CameraAnimator::tick);
}

void CameraAnimator::play(const CameraPath& path) {
  stop();
  _flight.reset();
  if (path.isEmpty()) return;
  _path = path;
  // A non-empty path with fewer than two keys has a single key: it is applied at once and finished
  // follows without starting the timer.
  if (path.keyCount() < 2) {
    apply(path.keys().front().pose);
    emit finished();
    return;
  }
  _clock.start();
  apply(_path.poseAt(0.0));
  _timer.start();
}

void CameraAnimator::flyTo(const CameraPath::Pose& pose, double seconds) {
  const float halfHeight = _camera.orthographicHalfHeight();
  // Pivot and half height stay the same at both ends, so only the pose changes during the flight.
  fly({{_camera.position(), _camera.orientation()}, pose, _camera.pivotPoint(), _camera.pivotPoint(), halfHeight,
       halfHeight},
      seconds);
}

void CameraAnimator::fly(const CameraFlight& flight, double seconds) {
  stop();
  _flight = flight;
  // A zero or negative length becomes one millisecond, so tick never divides by zero and ends the
  // flight on its first call.
  _flightSeconds = seconds > 0.0 ? seconds : 1e-3;
  _clock.start();
  applyFlight(0.0);
  _timer.start();
}

void CameraAnimator::applyFlight(double s) {
  _camera.setOrthographicHalfHeight(_flight->halfHeightAt(s));
  apply(_flight->poseAt(s));
}

void CameraAnimator::stop() { _timer.stop(); }

void CameraAnimator::tick() {
  const double t = elapsed();
  if (_flight) {
    const double s = std::min(1.0, t / _flightSeconds);
    applyFlight(s);
    if (s >= 1.0) {
      _timer.stop();
      // Arrived: the near plane wraps the scene again, as for any framed view.
      _camera.frame()->forgetCloseUp();
      emit finished();
    }
    return;
  }
  // A looped path never finishes, since poseAt wraps the time itself; an open one is set to its
  // exact last pose before stopping.
  const bool done = !_path.isLooped() && t >= _path.duration();
  apply(_path.poseAt(done ? _path.duration() : t));
  if (done) {
    _timer.stop();
    emit finished();
  }
}

void CameraAnimator::apply(const CameraPath::Pose& pose) {
  _camera.setPosition(pose.position);
  _camera.setOrientation(pose.orientation);
  if (_redraw) _redraw();
}

}  // namespace ondrel
