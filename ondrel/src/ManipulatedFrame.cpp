#include "ondrel/ManipulatedFrame.h"

#include "ondrel/Camera.h"
#include "ondrel/Trackball.h"

namespace ondrel {

void ManipulatedFrame::startAction(Action action, const QPoint& press, const Camera& camera) {
  (void)camera;
  _action = action;
  _press = press;
  _startPosition = position();
  _startOrientation = orientation();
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

void ManipulatedFrame::endAction() { _action = NO_ACTION; }

void ManipulatedFrame::wheel(int delta, const Camera& camera) {
  _startPosition = position();
  _startOrientation = orientation();
  zoomBy(0.2f * float(delta) / 120.0f, camera);
}

void ManipulatedFrame::rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  const Vec centre = camera.projectedCoordinatesOf(_startPosition);
  // The drag's rotation is in camera coordinates; the frame rotates in its own.
  const Quaternion inCamera =
      trackball::dragRotation(from, to, centre, camera.screenWidth(), camera.screenHeight());
  const Quaternion cam = camera.orientation();
  const Quaternion inWorld = cam * inCamera * cam.inverse();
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
