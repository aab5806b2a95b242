#include "ondrel/ManipulatedCameraFrame.h"

#include "ondrel/Camera.h"
#include "ondrel/Trackball.h"

namespace ondrel {

void ManipulatedCameraFrame::rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  const Vec centre = camera.projectedCoordinatesOf(camera.sceneCenter());
  const Quaternion sceneTurn =
      trackball::dragRotation(from, to, centre, camera.screenWidth(), camera.screenHeight());
  // The scene should turn with the drag, so the camera turns the other way about its centre.
  rotateAroundPoint(sceneTurn.inverse(), camera.sceneCenter());
}

void ManipulatedCameraFrame::translateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  // Scaled at the scene centre's depth, so the centre stays under the mouse.
  const float perPixel = camera.pixelGLRatio(camera.sceneCenter());
  const Vec inCamera(float(from.x() - to.x()) * perPixel, float(to.y() - from.y()) * perPixel, 0.0f);
  translate(inverseTransformOf(inCamera));
}

}  // namespace ondrel
