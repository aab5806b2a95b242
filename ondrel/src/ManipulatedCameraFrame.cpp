#include "ondrel/ManipulatedCameraFrame.h"

#include <cmath>

#include "ondrel/Camera.h"
#include "ondrel/Trackball.h"

namespace ondrel {

void ManipulatedCameraFrame::rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  const Vec centre = camera.projectedCoordinatesOf(camera.pivotPoint());
  const Quaternion sceneTurn =
      trackball::dragRotation(from, to, centre, camera.screenWidth(), camera.screenHeight());
  // The scene should turn with the drag, so the camera turns the other way about its centre.
  rotateAroundPoint(sceneTurn.inverse(), camera.pivotPoint());
}

void ManipulatedCameraFrame::translateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  // Scaled at the pivot's depth, so the pivot stays under the mouse.
  const float perPixel = camera.pixelGLRatio(camera.pivotPoint());
  const Vec inCamera(float(from.x() - to.x()) * perPixel, float(to.y() - from.y()) * perPixel, 0.0f);
  translate(inverseTransformOf(inCamera));
}

void ManipulatedCameraFrame::zoomBy(float amount, const Camera& camera) {
  // Each unit of amount (five wheel notches, or a quarter of the window's height dragged)
  // takes the camera this share of the way in log distance: a notch covers about 15%.
  constexpr float rate = 0.8f;
  // A zoom direction closer to the view plane than this is no way in.
  constexpr float leastCosine = 0.1f;
  const Vec view = camera.viewDirection();
  const float depth = (camera.pivotPoint() - _startPosition) * view;
  if (depth <= 0.0f) {
    // The pivot is behind: no depth to shrink, so step by the scene's size along the view.
    translate(view * (amount * camera.sceneRadius()));
    return;
  }
  Vec towards = (_zoomTarget.value_or(camera.pivotPoint()) - _startPosition).unit();
  if (towards * view < leastCosine) towards = view;
  // Moving along the ray through the cursor keeps what is under the cursor there; the step
  // shrinks the pivot's depth by a fixed ratio, which never reaches zero.
  const float step = depth * (1.0f - std::exp(-rate * amount)) / (towards * view);
  translate(towards * step);
}

void ManipulatedCameraFrame::endAction() {
  ManipulatedFrame::endAction();
  _zoomTarget.reset();
}

}  // namespace ondrel
