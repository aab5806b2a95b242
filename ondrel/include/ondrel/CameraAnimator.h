// Plays a camera path on a camera in real time: at each tick of a timer the camera takes the
// path's pose for the time elapsed, and the view is asked to redraw; once, or round and round
// for a looped path, until stopped. A flight to one pose (a standard view) is a path of two keys.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

#include <optional>

#include "CameraFlight.h"
#include "CameraPath.h"

namespace ondrel {

class Camera;

/// Plays camera paths on a camera in real time, and flies it to a pose.
class CameraAnimator : public QObject {
  Q_OBJECT

public:
  /// redraw is called after every pose the animator gives the camera.
  CameraAnimator(Camera& camera, std::function<void()> redraw, QObject* parent = nullptr);

  /// Plays path from its start; a path of fewer than two keys just puts the camera at its key.
  void play(const CameraPath& path);
  /// Flies the camera from where it is to pose in seconds, about its pivot.
  void flyTo(const CameraPath::Pose& pose, double seconds);
  /// Flies the camera along flight in seconds: the poses, and the orthographic view's size.
  void fly(const CameraFlight& flight, double seconds);
  /// Stops where the camera is; finished() is not sent.
  void stop();
  /// True while a path or a flight is being played.
  bool isPlaying() const { return _timer.isActive(); }
  /// Where the path playing ends: the pose of its last key (its first for a looped one).
  CameraPath::Pose destination() const { return _flight ? _flight->to : _path.poseAt(_path.duration()); }
  /// Seconds since the playing path started.
  double elapsed() const { return double(_clock.nsecsElapsed()) / 1e9; }

  /// Milliseconds between poses: a display's frame.
  static constexpr int tickMilliseconds = 16;

signals:
  /// A path played once has reached its end (not sent by stop()).
  void finished();

private:
  void tick();
  void apply(const CameraPath::Pose& pose);
  // The flight's pose and view size at fraction s of it.
  void applyFlight(double s);

  Camera& _camera;
  std::function<void()> _redraw;
  CameraPath _path;
  // Set while a flight plays instead of a path.
  std::optional<CameraFlight> _flight;
  double _flightSeconds{};
  QElapsedTimer _clock;
  QTimer _timer;
};

}  // namespace ondrel
