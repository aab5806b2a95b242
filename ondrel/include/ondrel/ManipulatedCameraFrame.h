// The camera's own frame: the same mouse gestures, but they move the viewpoint, so the scene
// turns about its centre and follows the mouse.
#pragma once

#include "ManipulatedFrame.h"

namespace ondrel {

class ManipulatedCameraFrame : public ManipulatedFrame {
protected:
  void rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) override;
  void translateBy(const QPoint& from, const QPoint& to, const Camera& camera) override;
};

}  // namespace ondrel
