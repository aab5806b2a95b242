// The camera's own frame: the same mouse gestures, but they move the viewpoint, so the scene
// turns about the pivot and follows the mouse.
#pragma once

#include <optional>

#include "ManipulatedFrame.h"

namespace ondrel {

/// The camera's own frame (Camera::frame()): the same mouse gestures as a ManipulatedFrame,
/// but they move the viewpoint, so the scene seems to turn about the pivot and to follow the
/// mouse. Give it a constraint to limit how the user may move the camera.
class ManipulatedCameraFrame : public ManipulatedFrame {
public:
  /// Trackball: a drag turns the scene as if it were a ball under the mouse. Turntable: it
  /// turns about the world's up axis and tilts toward or away from the viewer, up staying up.
  enum class NavigationStyle { Trackball, Turntable };
  /// How a left drag turns the camera.
  NavigationStyle navigationStyle() const { return _navigationStyle; }
  /// Sets how a left drag turns the camera.
  void setNavigationStyle(NavigationStyle style) { _navigationStyle = style; }
  /// The world's up axis a turntable keeps upright: +y.
  static Vec worldUp() { return {0, 1, 0}; }

  /// The world point the next wheel turn or middle drag zooms toward (the point under the
  /// cursor at pixel); until one is given, or after the drag ends, the camera's pivot.
  void setZoomTarget(const Vec& point, const QPoint& pixel = QPoint(-1, -1));
  /// True while a wheel zoom aimed from pixel holds: the camera is where the last notch left
  /// it. Aiming again would read the point back from the depth buffer, a little off each
  /// time, and notches out would no longer retrace the notches in.
  bool aimsFrom(const QPoint& pixel) const;
  /// The last point a zoom went toward, while the camera may be close to it: the near plane
  /// stays in front of it.
  std::optional<Vec> closeUpPoint() const { return _closeUp; }
  /// Forgets the close-up point: the near plane wraps the scene sphere again.
  void forgetCloseUp() { _closeUp.reset(); }
  /// Turns the camera about the pivot as a drag would, the scene going right radians to the
  /// right and down radians down: about the camera's axes (trackball) or the world's up axis
  /// and the camera's horizontal one (turntable). The constraint filters it as it does a drag.
  void turnBy(double right, double down, const Camera& camera);
  /// Moves the camera by inCamera (its own coordinates), through the constraint.
  void moveBy(const Vec& inCamera);
  /// Half the height an orthographic view spans (Camera::orthographicHalfHeight()): kept here,
  /// where the zoom shrinks it.
  float orthographicHalfHeight() const { return _orthographicHalfHeight; }
  /// Sets it; ignored unless positive.
  void setOrthographicHalfHeight(float halfHeight) {
    if (halfHeight > 0.0f) _orthographicHalfHeight = halfHeight;
  }
  /// Ends the drag and forgets the zoom target.
  void endAction() override;
  /// Notches that follow each other from one aim zoom from where the first one started, by
  /// their sum: n notches in and n out put the camera back exactly where it was.
  void wheel(int delta, const Camera& camera) override;

protected:
  /// Turns the camera about its pivot, the opposite way, so the scene turns with the mouse.
  void rotateBy(const QPoint& from, const QPoint& to, const Camera& camera) override;
  /// Moves the camera the opposite way, so the scene at the pivot's depth follows the mouse.
  void translateBy(const QPoint& from, const QPoint& to, const Camera& camera) override;
  /// Each unit of amount takes the camera a fixed share of its way to the zoom target and a
  /// negative amount retraces it exactly, so the camera nears what is under the cursor, keeps
  /// it there, and never reaches or passes it.
  void zoomBy(float amount, const Camera& camera) override;
  Vec rotationCentre(const Camera& camera) const override;

private:
  bool isWhereTheLastZoomLeftIt() const;
  // The turntable's turn from the pose the frame has now: right and down in radians.
  void turnTurntable(double right, double down, const Vec& pivot);
  /// What a zoom from the start pose shrinks: the distance to the target, or for an
  /// orthographic view the pivot's depth, which sets its size.
  float zoomDistance(const Camera& camera) const;

  NavigationStyle _navigationStyle{NavigationStyle::Trackball};
  std::optional<Vec> _zoomTarget;
  QPoint _zoomPixel{-1, -1};
  std::optional<Vec> _closeUp;
  /// The pose the last zoom step left.
  Vec _zoomedPosition;
  Quaternion _zoomedOrientation;
  /// Where the wheel notches since the last aim started, and their sum.
  bool _wheelRun{};
  Vec _wheelStart;
  float _wheelStartHalfHeight{};
  float _zoomedHalfHeight{};
  float _orthographicHalfHeight{1.0f};
  /// The orthographic view's half height when the zoom under way started.
  std::optional<float> _zoomStartHalfHeight;
  int _wheelDelta{};
};

}  // namespace ondrel
