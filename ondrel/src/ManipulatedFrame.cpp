#include "ondrel/ManipulatedFrame.h"

#include <cmath>

#include "ondrel/Camera.h"
#include "ondrel/Constraint.h"
#include "ondrel/Trackball.h"

namespace ondrel {

namespace {
// An axis within this angle's cosine of the view direction points at the viewer: the cursor
// then turns the frame round it like a dial, where a trackball would hardly turn it at all.
constexpr float dialCosine = 0.70710678f;

Quaternion scaledAngle(const Quaternion& rotation, float speed) {
  return speed == 1.0f ? rotation : Quaternion(rotation.axis(), rotation.angle() * speed);
}
}  // namespace

void ManipulatedFrame::startAction(Action action, const QPoint& press, const Camera& camera) {
  _action = action;
  _press = press;
  _startPosition = position();
  _startOrientation = orientation();
  _dialing = false;
  if (action != ROTATE || !constraint()) return;
  const Vec axis = constraint()->rotationAxisInWorld(*this).unit();
  if (axis.squaredNorm() == 0.0f || std::fabs(axis * camera.viewDirection()) < dialCosine) return;
  _dialing = true;
  _dialAxis = axis;
  const Vec centre = camera.projectedCoordinatesOf(rotationCentre(camera));
  _dial.start(press, QPointF(centre.x, centre.y));
}

void ManipulatedFrame::dragTo(const QPoint& pos, const Camera& camera) {
  if (_action == NO_ACTION) return;
  setPositionAndOrientation(_startPosition, _startOrientation);
  switch (_action) {
  case ROTATE:
    rotateBy(_press, pos, camera);
    break;
  case TRANSLATE:
    translateBy(_press, pos, camera);
    break;
  case ZOOM:
    // A full window height of drag moves by four scene radii; up is away from the viewer.
    zoomBy(-4.0f * float(pos.y() - _press.y()) / float(camera.screenHeight()), camera);
    break;
  case NO_ACTION:
    break;
  }
}

void ManipulatedFrame::endAction() {
  _action = NO_ACTION;
  _dialing = false;
}

void ManipulatedFrame::wheel(int delta, const Camera& camera) {
  _startPosition = position();
  _startOrientation = orientation();
  zoomBy(0.2f * float(delta) / 120.0f, camera);
}

Vec ManipulatedFrame::rotationCentre(const Camera& camera) const {
  (void)camera;
  return _startPosition;
}

Quaternion ManipulatedFrame::dialTurn(const QPoint& to, const Camera& camera) {
  const double swept = _dial.moveTo(QPointF(to)) * _rotationSpeed;
  // Counterclockwise on screen is a turn about the axis toward the viewer.
  const float towardViewer = -(_dialAxis * camera.viewDirection());
  return Quaternion(_dialAxis, towardViewer > 0.0f ? swept : -swept);
}

void ManipulatedFrame::rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  Quaternion inWorld;
  if (_dialing) {
    inWorld = dialTurn(to, camera);
  } else {
    const Vec centre = camera.projectedCoordinatesOf(_startPosition);
    // The drag's rotation is in camera coordinates; the frame rotates in its own.
    const Quaternion inCamera = scaledAngle(
        trackball::dragRotation(from, to, centre, camera.screenWidth(), camera.screenHeight()), _rotationSpeed);
    const Quaternion cam = camera.orientation();
    inWorld = cam * inCamera * cam.inverse();
  }
  rotate(_startOrientation.inverse() * inWorld * _startOrientation);
}

void ManipulatedFrame::translateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  const float perPixel = camera.pixelGLRatio(_startPosition);
  const Vec inCamera(float(to.x() - from.x()) * perPixel, float(from.y() - to.y()) * perPixel, 0.0f);
  translate(camera.frame()->inverseTransformOf(inCamera));
}

void ManipulatedFrame::zoomBy(float amount, const Camera& camera) {
  translate(camera.viewDirection() * (amount * camera.sceneRadius()));
}

}  // namespace ondrel
