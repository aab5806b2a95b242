#include "ondrel/Camera.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace ondrel {

namespace {
// The near plane stops this far before the scene sphere; it never comes closer than a small
// fraction of the radius, so depth precision survives a camera inside the scene.
constexpr float zClippingCoefficient = 1.7320508f;
constexpr float zNearCoefficient = 0.005f;
// Close to a surface the near plane stays in front of it, down to this fraction of the radius.
constexpr float closeUpNearCoefficient = 1e-6f;
}  // namespace

Camera::Camera() : _frame(std::make_unique<ManipulatedCameraFrame>()), _fieldOfView(float(M_PI / 4.0)) {
  setPosition({0, 0, 1});
  showEntireScene();
}

Camera::~Camera() = default;

float Camera::horizontalFieldOfView() const {
  return 2.0f * float(std::atan(std::tan(_fieldOfView / 2.0) * aspectRatio()));
}

void Camera::setSceneRadius(float radius) {
  if (radius > 0.0f) _sceneRadius = radius;
}

void Camera::showEntireScene() {
  _pivot.reset();
  _frame->forgetCloseUp();
  fitSphere(_sceneCenter, _sceneRadius);
}

void Camera::fitSphere(const Vec& center, float radius) {
  const Vec position = positionFraming(center, radius, orientation());
  setPosition(position);
  setOrthographicHalfHeight(halfHeightAt((center - position).norm()));
}

void Camera::setType(Type type) {
  if (type == _type) return;
  if (type == Type::Orthographic) {
    setOrthographicHalfHeight(halfHeightAt(pivotDepth()));
  } else {
    // The depth at which the perspective view is as tall as the orthographic one was.
    const float depth = orthographicHalfHeight() / float(std::tan(_fieldOfView / 2.0));
    setPosition(position() + viewDirection() * (pivotDepth() - depth));
  }
  _type = type;
}

Vec Camera::positionFraming(const Vec& center, float radius, const Quaternion& orientation) const {
  // Far enough for the perspective view; the orthographic one, as tall as the perspective one
  // at the centre's depth, then fits it too.
  const float halfFov = std::min(_fieldOfView, horizontalFieldOfView()) / 2.0f;
  const float distance = radius / std::sin(halfFov);
  return center - orientation.rotate(Vec(0, 0, -1)) * distance;
}

float Camera::pivotDepth() const {
  return std::max(-cameraCoordinatesOf(pivotPoint()).z, closeUpNearCoefficient * _sceneRadius);
}

float Camera::halfHeightAt(float depth) const { return depth * float(std::tan(_fieldOfView / 2.0)); }

void Camera::setScreenWidthAndHeight(int width, int height) {
  _screenWidth = std::max(width, 1);
  _screenHeight = std::max(height, 1);
}

CameraPath& Camera::path(int number) { return _paths[std::clamp(number, 1, pathCount)]; }

std::map<int, CameraPath> Camera::paths() const {
  std::map<int, CameraPath> kept;
  for (const auto& [number, path] : _paths)
    if (!path.isEmpty()) kept.emplace(number, path);
  return kept;
}

void Camera::setPaths(const std::map<int, CameraPath>& paths) {
  _paths.clear();
  for (const auto& [number, path] : paths)
    if (number >= 1 && number <= pathCount) _paths.emplace(number, path);
}

float Camera::distanceToSceneCenter() const { return std::fabs(cameraCoordinatesOf(_sceneCenter).z); }

float Camera::zNear() const {
  const float z = distanceToSceneCenter() - zClippingCoefficient * _sceneRadius;
  // An orthographic view may start behind the camera: nothing there is out of sight.
  if (_type == Type::Orthographic) return z;
  float least = zNearCoefficient * zClippingCoefficient * _sceneRadius;
  if (const std::optional<Vec> closeUp = _frame->closeUpPoint()) {
    const float depth = -cameraCoordinatesOf(*closeUp).z;
    if (depth > 0.0f) least = std::max(std::min(least, 0.5f * depth), closeUpNearCoefficient * _sceneRadius);
  }
  return std::max(z, least);
}

float Camera::zFar() const { return distanceToSceneCenter() + zClippingCoefficient * _sceneRadius; }

Vec Camera::projectedCoordinatesOf(const Vec& world) const {
  double p[16], mv[16];
  getProjectionMatrix(p);
  getModelViewMatrix(mv);
  double eye[4], clip[4];
  const double in[4] = {world.x, world.y, world.z, 1.0};
  for (int r = 0; r < 4; ++r) eye[r] = mv[r] * in[0] + mv[4 + r] * in[1] + mv[8 + r] * in[2] + mv[12 + r] * in[3];
  for (int r = 0; r < 4; ++r) clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
  if (clip[3] == 0.0) return {};
  const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
  return {float((nx + 1.0) / 2.0 * _screenWidth), float((1.0 - ny) / 2.0 * _screenHeight),
          float((nz + 1.0) / 2.0)};
}

Vec Camera::unprojectedCoordinatesOf(const Vec& window) const {
  // Back to normalised device coordinates, then through the inverse projection (both kinds
  // have a closed form) and the camera frame.
  double p[16];
  getProjectionMatrix(p);
  const double nx = 2.0 * window.x / _screenWidth - 1.0;
  const double ny = 1.0 - 2.0 * window.y / _screenHeight;
  const double nz = 2.0 * window.z - 1.0;
  if (_type == Type::Orthographic) {
    const double x = (nx - p[12]) / p[0], y = (ny - p[13]) / p[5], z = (nz - p[14]) / p[10];
    return worldCoordinatesOf(Vec(float(x), float(y), float(z)));
  }
  // Eye depth from nz = (p10 ze + p14) / -ze.
  const double ze = -p[14] / (nz + p[10]);
  const double xe = nx * -ze / p[0] - p[8] * ze / p[0];
  const double ye = ny * -ze / p[5] - p[9] * ze / p[5];
  return worldCoordinatesOf(Vec(float(xe), float(ye), float(ze)));
}

float Camera::pixelGLRatio(const Vec& position) const {
  if (_type == Type::Orthographic) return 2.0f * orthographicHalfHeight() / float(_screenHeight);
  const float depth = std::fabs(cameraCoordinatesOf(position).z);
  return 2.0f * depth * float(std::tan(_fieldOfView / 2.0)) / float(_screenHeight);
}

void Camera::getProjectionMatrix(double m[16]) const {
  const double n = zNear(), f = zFar();
  std::fill(m, m + 16, 0.0);
  if (_type == Type::Orthographic) {
    const double top = orthographicHalfHeight();
    m[0] = 1.0 / (top * aspectRatio());
    m[5] = 1.0 / top;
    m[10] = -2.0 / (f - n);
    m[14] = -(f + n) / (f - n);
    m[15] = 1.0;
    return;
  }
  const double t = 1.0 / std::tan(_fieldOfView / 2.0);
  m[0] = t / aspectRatio();
  m[5] = t;
  m[10] = (n + f) / (n - f);
  m[11] = -1.0;
  m[14] = 2.0 * n * f / (n - f);
}

void Camera::getModelViewMatrix(double m[16]) const {
  // The inverse of the frame's transform: rotation transposed, translation rotated back.
  const Quaternion inverse = orientation().inverse();
  inverse.getMatrix(m);
  const Vec t = inverse.rotate(-position());
  m[12] = t.x;
  m[13] = t.y;
  m[14] = t.z;
}

void Camera::loadProjectionMatrix() const {
  double m[16];
  getProjectionMatrix(m);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(m);
  glMatrixMode(GL_MODELVIEW);
}

void Camera::loadModelViewMatrix() const {
  double m[16];
  getModelViewMatrix(m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(m);
}

float Camera::eyeSeparation() const {
  // The physical screen's width stands for the view's width at the scene centre's depth.
  const float viewWidth = 2.0f * distanceToSceneCenter() * std::tan(horizontalFieldOfView() / 2.0f);
  return _ioDistance * viewWidth / _physicalScreenWidth;
}

float Camera::eyeOffset(Eye eye) const {
  switch (eye) {
  case Eye::Left:
    return -0.5f * eyeSeparation();
  case Eye::Right:
    return 0.5f * eyeSeparation();
  case Eye::Mono:
    break;
  }
  return 0.0f;
}

void Camera::getStereoProjectionMatrix(Eye eye, double m[16]) const {
  // Parallel views have no convergence to shift toward: both eyes share the projection.
  if (_type == Type::Orthographic) {
    getProjectionMatrix(m);
    return;
  }
  const double n = zNear(), f = zFar();
  const double top = n * std::tan(_fieldOfView / 2.0);
  const double halfWidth = top * aspectRatio();
  // Shift the frustum towards the other eye so both meet at the focus distance.
  const double shift = -eyeOffset(eye) * n / std::max(distanceToSceneCenter(), 1e-6f);
  const double l = -halfWidth + shift, r = halfWidth + shift;
  std::fill(m, m + 16, 0.0);
  m[0] = 2.0 * n / (r - l);
  m[5] = 2.0 * n / (2.0 * top);
  m[8] = (r + l) / (r - l);
  m[10] = (n + f) / (n - f);
  m[11] = -1.0;
  m[14] = 2.0 * n * f / (n - f);
}

void Camera::getStereoModelViewMatrix(Eye eye, double m[16]) const {
  getModelViewMatrix(m);
  m[12] -= eyeOffset(eye);
}

void Camera::loadProjectionMatrixStereo(Eye eye) const {
  double m[16];
  getStereoProjectionMatrix(eye, m);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(m);
  glMatrixMode(GL_MODELVIEW);
}

void Camera::loadModelViewMatrixStereo(Eye eye) const {
  double m[16];
  getStereoModelViewMatrix(eye, m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(m);
}

void Camera::loadMatrices(Eye eye) const {
  if (eye == Eye::Mono) {
    loadProjectionMatrix();
    loadModelViewMatrix();
  } else {
    loadProjectionMatrixStereo(eye);
    loadModelViewMatrixStereo(eye);
  }
}

}  // namespace ondrel
