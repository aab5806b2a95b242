#include "ondrel/ManipulatedCameraFrame.h"

#include <cmath>
#include <limits>

#include "ondrel/Camera.h"
#include "ondrel/Trackball.h"
#include "ondrel/Turntable.h"

namespace ondrel {

namespace {
// Each unit of amount (five wheel notches, or a quarter of the window's height dragged)
// multiplies the distance to the zoom target by exp(-rate): a notch covers about 15% of it.
constexpr float zoomRate = 0.8f;
// How close, in scene radii, the wheel takes the camera to what it zooms toward.
constexpr float closestZoomCoefficient = 4e-6f;
}  // namespace

void ManipulatedCameraFrame::rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  const Vec pivot = camera.pivotPoint();
  if (isDialing()) {
    // The scene turns with the cursor, so the camera turns the other way.
    const Quaternion inWorld = dialTurn(to, camera).inverse();
    rotateAroundPoint(_startOrientation.inverse() * inWorld * _startOrientation, pivot);
    return;
  }
  if (_navigationStyle == NavigationStyle::Turntable) {
    const double perPixel = turntable::radiansPerPixel(camera.screenWidth(), camera.screenHeight()) * rotationSpeed();
    // Dragging right carries the scene's front to the right; dragging down shows it from above.
    turnTurntable(perPixel * (to.x() - from.x()), perPixel * (to.y() - from.y()), pivot);
    return;
  }
  const Vec centre = camera.projectedCoordinatesOf(pivot);
  Quaternion sceneTurn = trackball::dragRotation(from, to, centre, camera.screenWidth(), camera.screenHeight());
  if (rotationSpeed() != 1.0f) sceneTurn = Quaternion(sceneTurn.axis(), sceneTurn.angle() * rotationSpeed());
  // The scene should turn with the drag, so the camera turns the other way about the pivot.
  rotateAroundPoint(sceneTurn.inverse(), pivot);
}

void ManipulatedCameraFrame::turnTurntable(double right, double down, const Vec& pivot) {
  const Quaternion level = turntable::levelled(orientation(), worldUp());
  const Quaternion inWorld = turntable::rotation(level, worldUp(), -right, down);
  // One turn about the pivot, the levelling in it, so that the frame's constraint filters all
  // of it as it does a trackball's.
  rotateAroundPoint(orientation().inverse() * inWorld * level, pivot);
}

void ManipulatedCameraFrame::turnBy(double right, double down, const Camera& camera) {
  const Vec pivot = camera.pivotPoint();
  if (_navigationStyle == NavigationStyle::Turntable) {
    turnTurntable(right, down, pivot);
    return;
  }
  // The scene turns about the camera's up axis, then its right axis, as a drag that way turns
  // it; the camera turns the other way about the pivot.
  const Quaternion sceneTurn = Quaternion(Vec(1, 0, 0), down) * Quaternion(Vec(0, 1, 0), right);
  rotateAroundPoint(sceneTurn.inverse(), pivot);
}

void ManipulatedCameraFrame::moveBy(const Vec& inCamera) { translate(inverseTransformOf(inCamera)); }

Vec ManipulatedCameraFrame::rotationCentre(const Camera& camera) const { return camera.pivotPoint(); }

void ManipulatedCameraFrame::translateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  // Scaled at the pivot's depth, so the pivot stays under the mouse.
  const float perPixel = camera.pixelGLRatio(camera.pivotPoint());
  const Vec inCamera(float(from.x() - to.x()) * perPixel, float(to.y() - from.y()) * perPixel, 0.0f);
  translate(inverseTransformOf(inCamera));
}

void ManipulatedCameraFrame::setZoomTarget(const Vec& point, const QPoint& pixel) {
  _zoomTarget = point;
  _zoomPixel = pixel;
  _wheelRun = false;
}

bool ManipulatedCameraFrame::isWhereTheLastZoomLeftIt() const {
  const Quaternion here = orientation();
  for (int i = 0; i < 4; ++i)
    if (here[i] != _zoomedOrientation[i]) return false;
  return position() == _zoomedPosition && _orthographicHalfHeight == _zoomedHalfHeight;
}

bool ManipulatedCameraFrame::aimsFrom(const QPoint& pixel) const {
  if (!_zoomTarget || pixel != _zoomPixel || pixel == QPoint(-1, -1)) return false;
  return isWhereTheLastZoomLeftIt();
}

void ManipulatedCameraFrame::wheel(int delta, const Camera& camera) {
  if (!_wheelRun || !isWhereTheLastZoomLeftIt()) {
    _wheelRun = true;
    _wheelStart = position();
    _wheelStartHalfHeight = _orthographicHalfHeight;
    _wheelDelta = 0;
  }
  // Each step starts over from the run's start: no rounding piles up from notch to notch.
  setPosition(_wheelStart);
  _orthographicHalfHeight = _wheelStartHalfHeight;
  _zoomStartHalfHeight = _wheelStartHalfHeight;
  _startPosition = _wheelStart;
  _startOrientation = orientation();
  // Single-precision positions cannot come nearer than a few units in their last place; a
  // notch that would take the camera closer than this is not taken, so the next one out
  // already moves out.
  const float least = closestZoomCoefficient * camera.sceneRadius();
  const float amount = 0.2f * float(_wheelDelta + delta) / 120.0f;
  if (delta > 0 && zoomDistance(camera) * std::exp(-zoomRate * amount) < least) {
    setPosition(_zoomedPosition);
    _orthographicHalfHeight = _zoomedHalfHeight;
    _zoomStartHalfHeight.reset();
    return;
  }
  _wheelDelta += delta;
  zoomBy(amount, camera);
  _zoomStartHalfHeight.reset();
}

float ManipulatedCameraFrame::zoomDistance(const Camera& camera) const {
  const Vec view = camera.viewDirection();
  if (camera.type() == Camera::Type::Orthographic) return _zoomStartHalfHeight.value_or(_orthographicHalfHeight);
  const Vec offset = _zoomTarget.value_or(camera.pivotPoint()) - _startPosition;
  // Nothing ahead to near: no limit.
  return offset * view > 0.0f ? offset.norm() : std::numeric_limits<float>::infinity();
}

void ManipulatedCameraFrame::zoomBy(float amount, const Camera& camera) {
  const Vec view = camera.viewDirection();
  const Vec target = _zoomTarget.value_or(camera.pivotPoint());
  const Vec offset = target - _startPosition;
  const float ratio = std::exp(-zoomRate * amount);
  if (camera.type() == Camera::Type::Orthographic) {
    // The view's own size and the target's sideways offset both shrink by ratio, so the target
    // stays where it is on screen; the camera's depth does not matter to the picture. A drag
    // starts over from the press at every move, so the size does too.
    if (!_zoomStartHalfHeight) _zoomStartHalfHeight = _orthographicHalfHeight;
    _orthographicHalfHeight = *_zoomStartHalfHeight * ratio;
    translate(offset.projectedOnPlane(view) * (1.0f - ratio));
  } else if (offset * view > 0.0f) {
    // Along the ray through the cursor, so what is under the cursor stays there; the
    // distance left shrinks by ratio and never reaches zero.
    translate(offset * (1.0f - ratio));
    _closeUp = target;
  } else {
    // Nothing to zoom toward in front of the camera: step by the scene's size along the view.
    translate(view * (amount * camera.sceneRadius()));
  }
  _zoomedPosition = position();
  _zoomedOrientation = orientation();
  _zoomedHalfHeight = _orthographicHalfHeight;
}

void ManipulatedCameraFrame::endAction() {
  ManipulatedFrame::endAction();
  _zoomTarget.reset();
  _zoomStartHalfHeight.reset();
}

}  // namespace ondrel
