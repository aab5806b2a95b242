// The camera's own frame: the same mouse gestures, but they move the viewpoint, so the scene
// turns about its centre and follows the mouse.
#pragma once

#include <optional>

#include "ManipulatedFrame.h"

namespace ondrel {

/// The camera's own frame (Camera::frame()): the same mouse gestures as a ManipulatedFrame,
/// but they move the viewpoint, so the scene seems to turn about the pivot and to follow the
/// mouse. Give it a constraint to limit how the user may move the camera.
class ManipulatedCameraFrame : public ManipulatedFrame {
public:
  /// The world point the next wheel turn or middle drag zooms toward (the point under the
  /// cursor); until one is given, or after the drag ends, the camera's pivot.
  void setZoomTarget(const Vec& point) { _zoomTarget = point; }
  /// Ends the drag and forgets the zoom target.
  void endAction() override;

protected:
  /// Turns the camera about its pivot, the opposite way, so the scene turns with the mouse.
  void rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) override;
  /// Moves the camera the opposite way, so the scene at the pivot's depth follows the mouse.
  void translateBy(const QPoint& from, const QPoint& to, const Camera& camera) override;
  /// Zooms by steps relative to the pivot's depth, so the camera nears the pivot but never
  /// reaches or passes it.
  void zoomBy(float amount, const Camera& camera) override;

private:
  std::optional<Vec> _zoomTarget;
};

}  // namespace ondrel
