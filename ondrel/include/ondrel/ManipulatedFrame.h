// A Frame the user moves with the mouse: left drag rotates it, right drag translates it,
// middle drag and the wheel move it along the view direction. Every motion goes through
// the frame's constraint.
#pragma once

#include <QPoint>

#include "Frame.h"

namespace ondrel {

class Camera;

class ManipulatedFrame : public Frame {
public:
  ~ManipulatedFrame() override = default;
  enum Action { NO_ACTION, ROTATE, TRANSLATE, ZOOM };

  // Starts a drag at pixel press (window coordinates, y down).
  void startAction(Action action, const QPoint& press, const Camera& camera);
  // Puts the frame where the drag from the press point to pos takes it. Each call starts
  // over from the pose at the press, so the result depends only on the two points.
  void dragTo(const QPoint& pos, const Camera& camera);
  virtual void endAction();
  // One wheel turn of delta eighths of a degree (120 a notch).
  void wheel(int delta, const Camera& camera);

  Action currentAction() const { return _action; }
  bool isManipulated() const { return _action != NO_ACTION; }

protected:
  // The motions for this drag, from the pose at the press; the camera frame overrides them.
  virtual void rotateBy(const QPoint& from, const QPoint& to, const Camera& camera);
  virtual void translateBy(const QPoint& from, const QPoint& to, const Camera& camera);
  virtual void zoomBy(float amount, const Camera& camera);

  Vec _startPosition;
  Quaternion _startOrientation;

private:
  Action _action{NO_ACTION};
  QPoint _press;
};

}  // namespace ondrel
