// A Frame the user moves with the mouse: left drag rotates it, right drag translates it,
// middle drag and the wheel move it along the view direction. Every motion goes through
// the frame's constraint.
#pragma once

#include <QPoint>

#include "Dial.h"
#include "Frame.h"

namespace ondrel {

class Camera;

/// A Frame the user moves with the mouse: give one to Ondrel::setManipulatedFrame() and the
/// mouse moves it while Control is held. Left drag rotates it, right drag translates it, middle
/// drag and the wheel move it along the view direction; every motion goes through the frame's
/// constraint. See \ref mouse_and_keys.
class ManipulatedFrame : public Frame {
public:
  ~ManipulatedFrame() override = default;
  /// What a drag does.
  enum Action {
    NO_ACTION,  ///< no drag under way
    ROTATE,     ///< turn (left button)
    TRANSLATE,  ///< move sideways (right button)
    ZOOM        ///< move along the view direction (middle button)
  };

  /// Starts a drag at pixel press (window coordinates, y down).
  void startAction(Action action, const QPoint& press, const Camera& camera);
  /// Puts the frame where the drag from the press point to pos takes it. Each call starts
  /// over from the pose at the press, so the result depends only on the two points; a frame
  /// turned as a dial (below) adds up the angle the cursor swept on the way.
  void dragTo(const QPoint& pos, const Camera& camera);
  /// Ends the drag.
  virtual void endAction();
  /// One wheel turn of delta eighths of a degree (120 a notch).
  virtual void wheel(int delta, const Camera& camera);

  /// The drag under way, NO_ACTION for none.
  Action currentAction() const { return _action; }
  /// True while a drag moves the frame.
  bool isManipulated() const { return _action != NO_ACTION; }

  /// How fast a drag turns the frame: 1 is the trackball's own rate.
  float rotationSpeed() const { return _rotationSpeed; }
  /// Sets the rotation speed; a speed not above zero is refused.
  void setRotationSpeed(float speed) { _rotationSpeed = speed > 0.0f ? speed : _rotationSpeed; }
  /// True while a rotation held to an axis that points at the viewer follows the cursor round
  /// like a dial.
  bool isDialing() const { return _dialing; }

protected:
  /// Turns the frame as a trackball drag from pixel from to pixel to describes, starting from
  /// the pose at the press. The camera's frame overrides each of these motions.
  virtual void rotateBy(const QPoint& from, const QPoint& to, const Camera& camera);
  /// Moves the frame so that it follows the mouse from pixel from to pixel to, at its depth.
  virtual void translateBy(const QPoint& from, const QPoint& to, const Camera& camera);
  /// Moves the frame along the view direction by amount (positive: away from the camera),
  /// in units of the scene radius.
  virtual void zoomBy(float amount, const Camera& camera);
  /// The world point a drag turns the frame about.
  virtual Vec rotationCentre(const Camera& camera) const;
  /// While dialing, the world rotation by the angle the cursor swept round the centre's image,
  /// about the constraint's axis, counterclockwise on screen as the cursor went.
  Quaternion dialTurn(const QPoint& to, const Camera& camera);

  /// Where the frame was when the drag started.
  Vec _startPosition;
  /// How the frame was turned when the drag started.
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
