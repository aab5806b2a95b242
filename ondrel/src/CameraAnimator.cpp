#include "ondrel/CameraAnimator.h"

#include "ondrel/Camera.h"

namespace ondrel {

CameraAnimator::CameraAnimator(Camera& camera, std::function<void()> redraw, QObject* parent)
    : QObject(parent), _camera(camera), _redraw(std::move(redraw)) {
  _timer.setInterval(tickMilliseconds);
  _timer.setTimerType(Qt::PreciseTimer);
  connect(&_timer, &QTimer::timeout, this, &CameraAnimator::tick);
}

void CameraAnimator::play(const CameraPath& path) {
  stop();
  if (path.isEmpty()) return;
  _path = path;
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
  CameraPath flight;
  flight.addKey({_camera.position(), _camera.orientation()}, 0.0);
  flight.addKey(pose, seconds > 0.0 ? seconds : 1e-3);
  play(flight);
}

void CameraAnimator::stop() { _timer.stop(); }

void CameraAnimator::tick() {
  const double t = elapsed();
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
