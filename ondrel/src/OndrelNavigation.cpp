// Standard views, the projection, the navigation style and camera paths: what moves the camera
// other than a mouse drag.
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cmath>

#include "ondrel/CameraAnimator.h"
#include "ondrel/Ondrel.h"

using ondrel::CameraAnimator;
using ondrel::CameraPath;
using NavigationStyle = ondrel::ManipulatedCameraFrame::NavigationStyle;

namespace {
// Long enough to see where the camera goes, short enough not to wait for it.
constexpr double standardViewSeconds = 0.3;
}  // namespace

void Ondrel::toggleNavigationStyle() {
  ondrel::ManipulatedCameraFrame* frame = _camera->frame();
  frame->setNavigationStyle(frame->navigationStyle() == NavigationStyle::Trackball ? NavigationStyle::Turntable
                                                                                  : NavigationStyle::Trackball);
}

void Ondrel::toggleProjection() {
  _camera->setType(_camera->type() == ondrel::Camera::Type::Perspective ? ondrel::Camera::Type::Orthographic
                                                                         : ondrel::Camera::Type::Perspective);
  updateGL();
}

void Ondrel::showStandardView(ondrel::StandardView view) {
  const ondrel::Quaternion orientation = ondrel::standardViewOrientation(view);
  // The whole scene, centred, its centre the pivot again: reached by orbiting, from the pivot
  // picked before to the scene centre, the distance and the view's size going evenly from
  // where they are to what frames the scene.
  const ondrel::Vec end = _camera->positionFraming(sceneCenter(), sceneRadius(), orientation);
  const float endHalfHeight = (sceneCenter() - end).norm() * float(std::tan(_camera->fieldOfView() / 2.0));
  const ondrel::CameraFlight flight{{_camera->position(), _camera->orientation()},
                                    {end, orientation},
                                    _camera->pivotPoint(),
                                    sceneCenter(),
                                    _camera->orthographicHalfHeight(),
                                    endHalfHeight};
  _camera->forgetPivotPoint();
  recordView();
  _playingPath = 0;
  animator().fly(flight, standardViewSeconds);
}

CameraAnimator& Ondrel::animator() {
  if (!_animator) {
    _animator = std::make_unique<CameraAnimator>(*_camera, [this] { updateGL(); });
    connect(_animator.get(), &CameraAnimator::finished, this, [this] {
      if (_playingPath == 0) recordView();
    });
  }
  return *_animator;
}

void Ondrel::recordView() { _history.record({_camera->position(), _camera->orientation()}); }

void Ondrel::turnView(double right, double down) {
  stopPath();
  recordView();
  _camera->frame()->turnBy(right, down, *_camera);
  recordView();
  updateGL();
}

void Ondrel::moveView(double right, double down) {
  stopPath();
  recordView();
  // A share of the view's height at the pivot's depth, so the pivot moves by it on screen.
  const float height = float(_camera->screenHeight()) * _camera->pixelGLRatio(_camera->pivotPoint());
  _camera->frame()->moveBy(ondrel::Vec(float(-right) * height, float(down) * height, 0.0f));
  recordView();
  updateGL();
}

void Ondrel::zoomView(int notches) {
  stopPath();
  recordView();
  _camera->frame()->setZoomTarget(_camera->pivotPoint());
  _camera->frame()->wheel(120 * notches, *_camera);
  recordView();
  updateGL();
}

void Ondrel::undoView() {
  stopPath();
  // Where the camera is now comes first, so that a redo comes back to it.
  recordView();
  applyHistoryPose(_history.undo(), tr("No earlier view to go back to"));
}

void Ondrel::redoView() {
  stopPath();
  applyHistoryPose(_history.redo(), tr("No later view to go forward to"));
}

void Ondrel::applyHistoryPose(const std::optional<CameraPath::Pose>& pose, const QString& otherwise) {
  if (!pose) {
    showMessage(otherwise);
    return;
  }
  _camera->setPosition(pose->position);
  _camera->setOrientation(pose->orientation);
  updateGL();
}

void Ondrel::addKeyToPath(int number) {
  if (number < 1 || number > ondrel::Camera::pathCount) return;
  ondrel::CameraPath& path = _camera->path(number);
  const CameraPath::Pose here{_camera->position(), _camera->orientation()};
  // A key held down repeats, and a busy X server can deliver its repeats as fresh presses: a
  // key where the last one already is adds nothing to the path.
  if (!path.isEmpty() && path.keys().back().pose == here) {
    showMessage(tr("The view is already the last key of camera path %1").arg(number));
    return;
  }
  path.addKey(here);
  _lastPath = number;
  showMessage(tr("Key %1 added to camera path %2").arg(path.keyCount()).arg(number));
}

void Ondrel::playPath(int number) {
  if (number < 1 || number > ondrel::Camera::pathCount) return;
  _lastPath = number;
  if (_camera->path(number).isEmpty()) {
    showMessage(tr("Camera path %1 is empty: Shift+F%1 adds the current viewpoint to it").arg(number));
    return;
  }
  _playingPath = number;
  animator().play(_camera->path(number));
}

void Ondrel::stopPath() {
  if (_animator) _animator->stop();
  _playingPath = 0;
}

bool Ondrel::isPlayingPath() const { return _animator && _animator->isPlaying(); }

void Ondrel::setPathLooped(int number, bool looped) {
  if (number < 1 || number > ondrel::Camera::pathCount) return;
  _camera->path(number).setLooped(looped);
  showMessage(looped ? tr("Camera path %1 now plays round and round").arg(number)
                     : tr("Camera path %1 now plays once").arg(number));
}

void Ondrel::deletePath(int number) {
  if (number < 1 || number > ondrel::Camera::pathCount) {
    showMessage(tr("No camera path to delete: play one or add a key to it first"));
    return;
  }
  if (_playingPath == number) stopPath();
  const int keys = _camera->path(number).keyCount();
  _camera->path(number).clear();
  if (keys == 0)
    showMessage(tr("Camera path %1 is already empty").arg(number));
  else
    showMessage(keys == 1 ? tr("Camera path %1 deleted (its one key)").arg(number)
                          : tr("Camera path %1 deleted (%2 keys)").arg(number).arg(keys));
}

bool Ondrel::savePathFrames(int number, const QString& folder, int framesPerSecond) {
  const bool known = number >= 1 && number <= ondrel::Camera::pathCount;
  if (!known || _camera->path(number).isEmpty() || framesPerSecond <= 0) {
    qWarning("Ondrel: no camera path %d to save, or no frame rate", number);
    return false;
  }
  if (!QDir().mkpath(folder)) {
    qWarning("Ondrel: cannot make the folder %s", qPrintable(QFileInfo(folder).absoluteFilePath()));
    return false;
  }
  stopPath();
  const CameraPath path = _camera->path(number);
  const CameraPath::Pose before{_camera->position(), _camera->orientation()};
  // One run of the path, both ends included; a looped path's end is its start again.
  const int frames = int(std::floor(path.duration() * framesPerSecond + 1e-9)) + (path.isLooped() ? 0 : 1);
  bool saved = true;
  for (int i = 0; i < frames && saved; ++i) {
    const CameraPath::Pose pose = path.poseAt(double(i) / framesPerSecond);
    _camera->setPosition(pose.position);
    _camera->setOrientation(pose.orientation);
    const QString name = QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(i, 5, 10, QLatin1Char('0')));
    // The pictures are the path's, without the window's messages.
    _messagesHidden = true;
    const QImage frame = renderFrame();
    _messagesHidden = false;
    saved = !frame.isNull() && frame.save(name);
    if (!saved) qWarning("Ondrel: cannot save the path frame %s", qPrintable(QFileInfo(name).absoluteFilePath()));
  }
  _camera->setPosition(before.position);
  _camera->setOrientation(before.orientation);
  updateGL();
  return saved;
}
