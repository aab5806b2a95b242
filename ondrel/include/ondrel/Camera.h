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

class Camera {
public:
  // Mono is the camera itself; Left and Right are the stereo eyes either side of it.
  enum class Eye { Mono, Left, Right };
  enum class Type { Perspective, Orthographic };

  Camera();
  ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // The frame that holds the camera's pose; the mouse moves it.
  ManipulatedCameraFrame* frame() const { return _frame.get(); }

  Vec position() const { return _frame->position(); }
  Quaternion orientation() const { return _frame->orientation(); }
  void setPosition(const Vec& position) { _frame->setPosition(position); }
  void setOrientation(const Quaternion& orientation) { _frame->setOrientation(orientation); }
  Vec viewDirection() const { return _frame->inverseTransformOf({0, 0, -1}); }
  Vec upVector() const { return _frame->inverseTransformOf({0, 1, 0}); }
  Vec rightVector() const { return _frame->inverseTransformOf({1, 0, 0}); }

  Type type() const { return _type; }
  // The plane through the pivot at right angles to the view keeps its size on screen across
  // the switch, since the orthographic view is as tall as the perspective one at that depth.
  void setType(Type type) { _type = type; }
  // Half the height the orthographic view spans: the perspective view's at the pivot's depth.
  float orthographicHalfHeight() const;

  // Vertical field of view in radians.
  float fieldOfView() const { return _fieldOfView; }
  void setFieldOfView(float radians) { _fieldOfView = radians; }
  float horizontalFieldOfView() const;

  float sceneRadius() const { return _sceneRadius; }
  void setSceneRadius(float radius);
  Vec sceneCenter() const { return _sceneCenter; }
  void setSceneCenter(const Vec& center) { _sceneCenter = center; }
  // The point the camera turns about and zooms toward; the scene centre until one is set.
  Vec pivotPoint() const { return _pivot.value_or(_sceneCenter); }
  void setPivotPoint(const Vec& point) { _pivot = point; }
  // Moves the camera along its view direction until the scene sphere fits the view, and makes
  // the scene centre the pivot again.
  void showEntireScene();
  void fitSphere(const Vec& center, float radius);
  // Where a camera of orientation sees the whole sphere, centred: what fitSphere moves to.
  Vec positionFraming(const Vec& center, float radius, const Quaternion& orientation) const;

  int screenWidth() const { return _screenWidth; }
  int screenHeight() const { return _screenHeight; }
  void setScreenWidthAndHeight(int width, int height);
  double aspectRatio() const { return double(_screenWidth) / double(_screenHeight); }

  // Depth of the scene centre in front of the camera.
  float distanceToSceneCenter() const;
  // Near and far planes wrap the scene sphere wherever the camera is; the near plane comes
  // closer when a zoom has taken the camera close to a surface.
  float zNear() const;
  float zFar() const;

  Vec cameraCoordinatesOf(const Vec& world) const { return _frame->coordinatesOf(world); }
  Vec worldCoordinatesOf(const Vec& camera) const { return _frame->inverseCoordinatesOf(camera); }
  // Window pixels (x from the left, y down from the top) and depth in [0, 1].
  Vec projectedCoordinatesOf(const Vec& world) const;
  // The world point at window pixel (x, y) and depth z in [0, 1]: projectedCoordinatesOf undone.
  Vec unprojectedCoordinatesOf(const Vec& window) const;
  // World units covered by one pixel at the depth of position.
  float pixelGLRatio(const Vec& position) const;

  // Column-major matrices, as OpenGL takes them.
  void getProjectionMatrix(double m[16]) const;
  void getModelViewMatrix(double m[16]) const;
  void loadProjectionMatrix() const;
  void loadModelViewMatrix() const;

  // Numbered camera paths, 1 to pathCount, kept with the camera and in the state file.
  static constexpr int pathCount = 12;
  // Path number (made empty when there was none); number is clamped to 1..pathCount.
  CameraPath& path(int number);
  // The paths that have keys, by number.
  std::map<int, CameraPath> paths() const;
  void setPaths(const std::map<int, CameraPath>& paths);

  // Stereo: two eyes apart along the camera's right vector, each with an off-axis frustum
  // that converges on the plane through the scene centre.
  float IODistance() const { return _ioDistance; }
  void setIODistance(float distance) { _ioDistance = distance; }
  float physicalScreenWidth() const { return _physicalScreenWidth; }
  void setPhysicalScreenWidth(float width) { _physicalScreenWidth = width; }
  // Distance between the eyes in scene units.
  float eyeSeparation() const;
  void getStereoProjectionMatrix(Eye eye, double m[16]) const;
  void getStereoModelViewMatrix(Eye eye, double m[16]) const;
  void loadProjectionMatrixStereo(Eye eye) const;
  void loadModelViewMatrixStereo(Eye eye) const;
  // Loads both matrices for eye: the camera's own for Mono, the eye's otherwise.
  void loadMatrices(Eye eye) const;

private:
  float eyeOffset(Eye eye) const;

  // Depth of the pivot in front of the camera, kept off zero.
  float pivotDepth() const;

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
