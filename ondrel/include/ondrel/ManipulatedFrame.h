// A Frame the user moves with the mouse: left drag rotates it, right drag translates it,
// middle drag and the wheel move it along the view direction. Every motion goes through
// the frame's constraint.
#pragma once

#include <QPoint>

#include "Dial.h"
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
  // over from the pose at the press, so the result depends only on the two points; a frame
  // turned as a dial (below) adds up the angle the cursor swept on the way.
  void dragTo(const QPoint& pos, const Camera& camera);
  virtual void endAction();
  // One wheel turn of delta eighths of a degree (120 a notch).
  virtual void wheel(int delta, const Camera& camera);

  Action currentAction() const { return _action; }
  bool isManipulated() const { return _action != NO_ACTION; }

  // How fast a drag turns the frame: 1 is the trackball's own rate.
  float rotationSpeed() const { return _rotationSpeed; }
  void setRotationSpeed(float speed) { _rotationSpeed = speed > 0.0f ? speed : _rotationSpeed; }
  // True while a rotation held to an axis that points at the viewer follows the cursor round
  // like a dial.
  bool isDialing() const { return _dialing; }

protected:
  // The motions for this drag, from the pose at the press; the camera frame overrides them.
  virtual void rotateBy(const QPoint& from, const QPoint& to, const Camera& camera);
  virtual void translateBy(const QPoint& from, const QPoint& to, const Camera& camera);
  virtual void zoomBy(float amount, const Camera& camera);
  // The world point a drag turns the frame about.
  virtual Vec rotationCentre(const Camera& camera) const;
  // While dialing, the world rotation by the angle the cursor swept round the centre's image,
  // about the constraint's axis, counterclockwise on screen as the cursor went.
  Quaternion dialTurn(const QPoint& to, const Camera& camera);

  Vec _startPosition;
  Quaternion _startOrientation;

private:
  Action _action{NO_ACTION};
  QPoint _press;
  float _rotationSpeed{1.0f};
  bool _dialing{};
  Dial _dial;
  Vec _dialAxis;
};

}  // namespace ondrel
