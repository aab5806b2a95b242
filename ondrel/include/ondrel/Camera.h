// A camera looking down its frame's -z axis, framed on a scene sphere: perspective, or
// orthographic at the scale the perspective view has at the pivot's depth.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "CameraPath.h"
#include "ManipulatedCameraFrame.h"
#include "Quaternion.h"
#include "Vec.h"

namespace ondrel {

/// The viewer's camera: a perspective projection looking down the -z axis of its frame, which
/// the mouse moves, with near and far planes that wrap a scene sphere. It also gives the two
/// eyes of stereo display. Every Ondrel has one (Ondrel::camera()); see \ref camera_and_frames.
class Camera {
public:
  /// The eye a view is drawn for.
  enum class Eye {
    Mono,  ///< the camera itself
    Left,  ///< the left stereo eye, half the eye separation to the camera's left
    Right  ///< the right stereo eye, half the eye separation to its right
  };
  /// How the view projects: with perspective, or orthographic (parallel).
  enum class Type { Perspective, Orthographic };

  /// At the origin's distance that frames a scene sphere of radius 1 about the origin, looking
  /// down -z, with a vertical field of view of pi/4.
  Camera();
  ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  /// The frame that holds the camera's pose; the mouse moves it.
  ManipulatedCameraFrame* frame() const { return _frame.get(); }

  /// Where the camera is, in world coordinates.
  Vec position() const { return _frame->position(); }
  /// How the camera is turned: the rotation from world axes to the camera's.
  Quaternion orientation() const { return _frame->orientation(); }
  /// Puts the camera at position (world coordinates).
  void setPosition(const Vec& position) { _frame->setPosition(position); }
  /// Turns the camera; it looks down the -z axis of this orientation.
  void setOrientation(const Quaternion& orientation) { _frame->setOrientation(orientation); }
  /// The unit direction the camera looks in, in world coordinates.
  Vec viewDirection() const { return _frame->inverseTransformOf({0, 0, -1}); }
  /// The unit direction that is up on the screen, in world coordinates.
  Vec upVector() const { return _frame->inverseTransformOf({0, 1, 0}); }
  /// The unit direction that is right on the screen, in world coordinates.
  Vec rightVector() const { return _frame->inverseTransformOf({1, 0, 0}); }

  /// The projection: perspective (the default) or orthographic.
  Type type() const { return _type; }
  /// The plane through the pivot at right angles to the view keeps its size on screen across
  /// the switch: the orthographic view starts as tall as the perspective one at that depth, and
  /// back in perspective the camera moves along its view until the pivot's plane is that tall.
  void setType(Type type);
  /// Half the height the orthographic view spans. It is the view's own, set when the projection
  /// becomes orthographic, by zooms and by framing the scene; moving the camera or picking a
  /// pivot leaves it.
  float orthographicHalfHeight() const { return _frame->orthographicHalfHeight(); }
  /// Sets half the height the orthographic view spans (ignored unless positive).
  void setOrthographicHalfHeight(float halfHeight) { _frame->setOrthographicHalfHeight(halfHeight); }

  /// Vertical field of view in radians.
  float fieldOfView() const { return _fieldOfView; }
  /// Sets the vertical field of view, in radians.
  void setFieldOfView(float radians) { _fieldOfView = radians; }
  /// Horizontal field of view in radians, from the vertical one and the aspect ratio.
  float horizontalFieldOfView() const;

  /// Radius of the scene sphere: what showEntireScene() frames and the near and far planes wrap.
  float sceneRadius() const { return _sceneRadius; }
  /// Sets the scene sphere's radius; the camera stays where it is.
  void setSceneRadius(float radius);
  /// Centre of the scene sphere, in world coordinates.
  Vec sceneCenter() const { return _sceneCenter; }
  /// Sets the scene sphere's centre; the camera stays where it is.
  void setSceneCenter(const Vec& center) { _sceneCenter = center; }
  /// The point the camera turns about and zooms toward; the scene centre until one is set.
  Vec pivotPoint() const { return _pivot.value_or(_sceneCenter); }
  /// Makes point (world coordinates) the pivot, until showEntireScene(); the view stays as it is.
  void setPivotPoint(const Vec& point) { _pivot = point; }
  /// Makes the scene centre the pivot again, the camera staying where it is.
  void forgetPivotPoint() { _pivot.reset(); }
  /// Puts the camera where it sees the whole scene sphere, looking the way it looks now, and
  /// makes the scene centre the pivot again.
  void showEntireScene();
  /// Puts the camera on the line through center along its view direction, just far enough
  /// back for the sphere of this centre and radius to fill the view.
  void fitSphere(const Vec& center, float radius);
  /// Where a camera of orientation sees the whole sphere, centred: what fitSphere moves to.
  Vec positionFraming(const Vec& center, float radius, const Quaternion& orientation) const;

  /// Width of the view in pixels.
  int screenWidth() const { return _screenWidth; }
  /// Height of the view in pixels.
  int screenHeight() const { return _screenHeight; }
  /// The size of the view in pixels; the viewer sets it when the window is resized.
  void setScreenWidthAndHeight(int width, int height);
  /// Width over height of the view.
  double aspectRatio() const { return double(_screenWidth) / double(_screenHeight); }

  /// Depth of the scene centre in front of the camera.
  float distanceToSceneCenter() const;
  /// Distance of the near plane: the planes wrap the scene sphere wherever the camera is, and
  /// the near plane comes closer when a zoom has taken the camera close to a surface.
  float zNear() const;
  /// Distance of the far plane, just beyond the scene sphere.
  float zFar() const;

  /// A world point in the camera's coordinates (x right, y up, looking down -z).
  Vec cameraCoordinatesOf(const Vec& world) const { return _frame->coordinatesOf(world); }
  /// A point in the camera's coordinates, in world coordinates.
  Vec worldCoordinatesOf(const Vec& camera) const { return _frame->inverseCoordinatesOf(camera); }
  /// Where a world point is drawn: window pixels (x from the left, y down from the top) and
  /// depth in [0, 1].
  Vec projectedCoordinatesOf(const Vec& world) const;
  /// The world point at window pixel (x, y) and depth z in [0, 1]: projectedCoordinatesOf undone.
  Vec unprojectedCoordinatesOf(const Vec& window) const;
  /// World units covered by one pixel at the depth of position.
  float pixelGLRatio(const Vec& position) const;

  /// The projection matrix, column-major as OpenGL takes it.
  void getProjectionMatrix(double m[16]) const;
  /// The model-view matrix (world to camera), column-major as OpenGL takes it.
  void getModelViewMatrix(double m[16]) const;
  /// Loads the projection matrix into OpenGL's projection stack, replacing its top.
  void loadProjectionMatrix() const;
  /// Loads the model-view matrix into OpenGL's model-view stack, replacing its top.
  void loadModelViewMatrix() const;

  /// Numbered camera paths, 1 to pathCount, kept with the camera and in the state file.
  static constexpr int pathCount = 12;
  /// Path number (made empty when there was none); number is clamped to 1..pathCount.
  CameraPath& path(int number);
  /// The paths that have keys, by number.
  std::map<int, CameraPath> paths() const;
  /// Replaces every path by paths; numbers outside 1..pathCount are left out.
  void setPaths(const std::map<int, CameraPath>& paths);

  // Stereo: two eyes apart along the camera's right vector, each with an off-axis frustum
  // that converges on the plane through the scene centre.

  /// Distance between the viewer's eyes in the real world (0.062, metres), in the units of
  /// physicalScreenWidth().
  float IODistance() const { return _ioDistance; }
  /// Sets the distance between the viewer's eyes; see IODistance().
  void setIODistance(float distance) { _ioDistance = distance; }
  /// Width of the physical screen (0.5, metres): it stands for the view's width at the scene
  /// centre's depth, which fixes the scale of the eye separation.
  float physicalScreenWidth() const { return _physicalScreenWidth; }
  /// Sets the width of the physical screen; see physicalScreenWidth().
  void setPhysicalScreenWidth(float width) { _physicalScreenWidth = width; }
  /// Distance between the eyes in scene units: IODistance() scaled from the physical screen
  /// to the view's width at the scene centre.
  float eyeSeparation() const;
  /// The projection matrix of eye: an off-axis frustum converging on the plane through the
  /// scene centre. Column-major.
  void getStereoProjectionMatrix(Eye eye, double m[16]) const;
  /// The model-view matrix of eye: the camera's, moved along its right vector. Column-major.
  void getStereoModelViewMatrix(Eye eye, double m[16]) const;
  /// Loads eye's projection matrix into OpenGL's projection stack, replacing its top.
  void loadProjectionMatrixStereo(Eye eye) const;
  /// Loads eye's model-view matrix into OpenGL's model-view stack, replacing its top.
  void loadModelViewMatrixStereo(Eye eye) const;
  /// Loads both matrices for eye: the camera's own for Mono, the eye's otherwise.
  void loadMatrices(Eye eye) const;

private:
  float eyeOffset(Eye eye) const;

  /// Depth of the pivot in front of the camera, kept off zero.
  float pivotDepth() const;
  /// The perspective view's half height at depth.
  float halfHeightAt(float depth) const;

  std::unique_ptr<ManipulatedCameraFrame> _frame;
  Type _type{Type::Perspective};
  float _fieldOfView;
  float _sceneRadius{1.0f};
  Vec _sceneCenter;
  std::optional<Vec> _pivot;
  std::map<int, CameraPath> _paths;
  int _screenWidth{600};
  int _screenHeight{400};
  float _ioDistance{0.062f};
  float _physicalScreenWidth{0.5f};
};

}  // namespace ondrel
