#include "ondrel/ManipulatedCameraFrame.h"

#include <algorithm>

#include "ondrel/Camera.h"
#include "ondrel/Trackball.h"

namespace ondrel {

void ManipulatedCameraFrame::rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  const Vec centre = camera.projectedCoordinatesOf(camera.sceneCenter());
  const float radius = 0.5f * float(std::min(camera.screenWidth(), camera.screenHeight()));
  const Quaternion sceneTurn = trackball::rotation(
      (float(from.x()) - centre.x) / radius, (centre.y - float(from.y())) / radius,
      (float(to.x()) - centre.x) / radius, (centre.y - float(to.y())) / radius);
  // The scene should turn with the drag, so the camera turns the other way about its centre.
  rotateAroundPoint(sceneTurn.inverse(), camera.sceneCenter());
}

void ManipulatedCameraFrame::translateBy(const QPoint& from, const QPoint& to, const Camera& camera) {
  // Scaled at the scene centre's depth, so the centre stays under the mouse.
  const float perPixel = camera.pixelGLRatio(camera.sceneCenter());
  const Vec inCamera(float(from.x() - to.x()) * perPixel, float(to.y() - from.y()) * perPixel, 0.0f);
  translate(inverseTransformOf(inCamera));
}

void ManipulatedCameraFrame::zoomBy(float amount, const Camera& camera) {
  // Positive amounts move the camera towards the scene.
  translate(camera.viewDirection() * (amount * camera.sceneRadius()));
}

}  // namespace ondrel
