// The camera's own frame: the same mouse gestures, but they move the viewpoint, so the scene
// turns about its centre and follows the mouse.
#pragma once

#include <optional>

#include "ManipulatedFrame.h"

namespace ondrel {

class ManipulatedCameraFrame : public ManipulatedFrame {
public:
  // The world point the next wheel turn or middle drag zooms toward (the point under the
  // cursor); until one is given, or after the drag ends, the camera's pivot.
  void setZoomTarget(const Vec& point) { _zoomTarget = point; }
  void endAction() override;

protected:
  void rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) override;
  void translateBy(const QPoint& from, const QPoint& to, const Camera& camera) override;
  // Zooms by steps relative to the pivot's depth, so the camera nears the pivot but never
  // reaches or passes it.
  void zoomBy(float amount, const Camera& camera) override;

private:
  std::optional<Vec> _zoomTarget;
};

}  // namespace ondrel
