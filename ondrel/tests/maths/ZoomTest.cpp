#include <gtest/gtest.h>

#include <cmath>

#include "ondrel/Camera.h"

using ondrel::Camera;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

struct ZoomCase {
  const char* name;
  Camera::Type type;
  Vec target;  // a surface point nearer than the scene centre, off the view axis
};

class WheelZoom : public testing::TestWithParam<ZoomCase> {
protected:
  void SetUp() override {
    camera.setScreenWidthAndHeight(600, 400);
    camera.setOrientation(Quaternion(Vec(0.2f, 1, 0), 0.3));
    camera.showEntireScene();
    camera.setType(GetParam().type);
    target = GetParam().target;
  }
  // As the viewer does: aim at the point under the cursor unless the last notch's aim holds.
  void notch(int delta) {
    const Vec at = camera.projectedCoordinatesOf(target);
    const QPoint pixel(int(at.x), int(at.y));
    if (!camera.frame()->aimsFrom(pixel)) camera.frame()->setZoomTarget(target, pixel);
    camera.frame()->wheel(delta, camera);
  }
  // How close the view is: the distance to the target, or the orthographic view's height.
  float closeness() const {
    return GetParam().type == Camera::Type::Orthographic ? camera.orthographicHalfHeight()
                                                         : (target - camera.position()).norm();
  }
  float depthOfTarget() const { return -camera.cameraCoordinatesOf(target).z; }

  Camera camera;
  Vec target;
};

TEST_P(WheelZoom, SixtyNotchesInKeepTheTargetUnderTheCursorAndNeverReachIt) {
  const Vec pixel = camera.projectedCoordinatesOf(target);
  float lastDepth = depthOfTarget();
  for (int i = 0; i < 60; ++i) {
    notch(120);
    const Vec now = camera.projectedCoordinatesOf(target);
    // Within a pixel: the camera's single-precision position limits it when very close.
    EXPECT_NEAR(now.x, pixel.x, 0.5f) << "notch " << i;
    EXPECT_NEAR(now.y, pixel.y, 0.5f) << "notch " << i;
    // Still in front of the camera and inside the depth range: visible, never passed.
    EXPECT_GT(now.z, 0.0f) << "notch " << i;
    EXPECT_LT(now.z, 1.0f) << "notch " << i;
    if (GetParam().type == Camera::Type::Perspective) {
      EXPECT_GT(depthOfTarget(), 0.0f);
      EXPECT_LT(depthOfTarget(), lastDepth);
      lastDepth = depthOfTarget();
    }
  }
}

TEST_P(WheelZoom, EachNotchCoversAFixedShareOfTheWay) {
  if (GetParam().type == Camera::Type::Orthographic) {
    // The view's height shrinks by a fixed share instead.
    const float before = camera.orthographicHalfHeight();
    notch(120);
    const float share = 1.0f - camera.orthographicHalfHeight() / before;
    notch(120);
    EXPECT_NEAR(1.0f - camera.orthographicHalfHeight() / before, 1.0f - (1 - share) * (1 - share), 1e-5f);
    EXPECT_NEAR(share, 0.15f, 0.02f);
    return;
  }
  const float d0 = (target - camera.position()).norm();
  notch(120);
  const float d1 = (target - camera.position()).norm();
  notch(120);
  const float d2 = (target - camera.position()).norm();
  EXPECT_NEAR(d1 / d0, d2 / d1, 1e-5f);
  EXPECT_NEAR(1.0f - d1 / d0, 0.15f, 0.02f);
}

TEST_P(WheelZoom, NotchesOutRetraceNotchesIn) {
  const Vec position = camera.position();
  const Quaternion orientation = camera.orientation();
  for (int i = 0; i < 60; ++i) notch(120);
  for (int i = 0; i < 60; ++i) notch(-120);
  EXPECT_EQ(camera.position(), position);
  EXPECT_LT(1.0 - std::fabs(Quaternion::dot(camera.orientation(), orientation)), 1e-12);
  // Ten notches out after sixty in undo ten notches' worth, not a hair's breadth.
  for (int i = 0; i < 60; ++i) notch(120);
  const float close = closeness();
  for (int i = 0; i < 10; ++i) notch(-120);
  EXPECT_NEAR(closeness() / close, std::exp(1.6f), 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Projection, WheelZoom,
                         testing::Values(ZoomCase{"Perspective", Camera::Type::Perspective, Vec(0.3f, 0.2f, 0.6f)},
                                         ZoomCase{"Orthographic", Camera::Type::Orthographic, Vec(0.3f, 0.2f, 0.6f)}),
                         [](const testing::TestParamInfo<ZoomCase>& p) { return std::string(p.param.name); });

TEST(WheelZoom, AimHoldsOnlyWhileNothingElseMovedTheCamera) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  camera.frame()->setZoomTarget(Vec(0, 0, 0.5f), QPoint(300, 200));
  camera.frame()->wheel(120, camera);
  EXPECT_TRUE(camera.frame()->aimsFrom(QPoint(300, 200)));
  EXPECT_FALSE(camera.frame()->aimsFrom(QPoint(301, 200)));
  camera.setPosition(camera.position() + Vec(0.01f, 0, 0));
  EXPECT_FALSE(camera.frame()->aimsFrom(QPoint(300, 200)));
}

}  // namespace
