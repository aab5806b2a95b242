// The camera's two eye views: eyes apart by the eye separation along the camera's horizontal
// axis, looking the same way, with frusta that meet on the plane through the scene centre.
#include <gtest/gtest.h>

#include <cmath>

#include "ondrel/Camera.h"

using ondrel::Camera;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

using Eye = Camera::Eye;

struct Pose {
  const char* name;
  Vec position;
  Quaternion orientation;
  Vec sceneCenter;
  float sceneRadius;
};

// Column-major 4x4 times a point; returns the homogeneous result.
void transform(const double m[16], const double in[4], double out[4]) {
  for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// Where an eye sits in the world: the point its model-view matrix takes to the origin.
Vec eyePosition(const Camera& camera, Eye eye) {
  double mv[16];
  camera.getStereoModelViewMatrix(eye, mv);
  // The upper 3x3 is a rotation R; R p + t = 0 gives p = -R^T t.
  Vec p;
  for (int c = 0; c < 3; ++c)
    (&p.x)[c] = float(-(mv[4 * c] * mv[12] + mv[4 * c + 1] * mv[13] + mv[4 * c + 2] * mv[14]));
  return p;
}

// Normalised device coordinates of a world point as one eye (or the mono camera) sees it.
Vec deviceCoordinates(const Camera& camera, const Vec& world, const Eye* eye) {
  double p[16], mv[16];
  if (eye) {
    camera.getStereoProjectionMatrix(*eye, p);
    camera.getStereoModelViewMatrix(*eye, mv);
  } else {
    camera.getProjectionMatrix(p);
    camera.getModelViewMatrix(mv);
  }
  const double in[4] = {world.x, world.y, world.z, 1.0};
  double viewed[4], clip[4];
  transform(mv, in, viewed);
  transform(p, viewed, clip);
  return {float(clip[0] / clip[3]), float(clip[1] / clip[3]), float(clip[2] / clip[3])};
}

class EyeMatrices : public ::testing::TestWithParam<Pose> {
protected:
  void SetUp() override {
    const Pose& pose = GetParam();
    camera.setScreenWidthAndHeight(600, 400);
    camera.setSceneRadius(pose.sceneRadius);
    camera.setSceneCenter(pose.sceneCenter);
    camera.setOrientation(pose.orientation);
    camera.showEntireScene();
    if (pose.position != Vec()) camera.setPosition(pose.position);
  }
  Camera camera;
};

TEST_P(EyeMatrices, EyesSitHalfTheSeparationEitherSideAlongTheCameraRightVector) {
  const float separation = camera.eyeSeparation();
  ASSERT_GT(separation, 0.0f);
  const Vec right = camera.rightVector();
  const Vec left = eyePosition(camera, Eye::Left), rightEye = eyePosition(camera, Eye::Right);
  const float tolerance = 1e-5f * (1.0f + camera.position().norm());
  EXPECT_NEAR((rightEye - left).norm(), separation, tolerance);
  const Vec expectedLeft = camera.position() - 0.5f * separation * right;
  const Vec expectedRight = camera.position() + 0.5f * separation * right;
  EXPECT_NEAR((left - expectedLeft).norm(), 0.0f, tolerance);
  EXPECT_NEAR((rightEye - expectedRight).norm(), 0.0f, tolerance);
}

TEST_P(EyeMatrices, BothEyesLookTheWayTheCameraLooks) {
  double mono[16];
  camera.getModelViewMatrix(mono);
  for (const Eye eye : {Eye::Left, Eye::Right}) {
    double mv[16];
    camera.getStereoModelViewMatrix(eye, mv);
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) EXPECT_NEAR(mv[4 * c + r], mono[4 * c + r], 1e-12) << c << "," << r;
  }
}

TEST_P(EyeMatrices, FrustaMeetOnThePlaneThroughTheSceneCentre) {
  const Vec centre = camera.sceneCenter();
  const float r = camera.sceneRadius();
  // Points on the focus plane: both eyes and the mono camera see them at the same place.
  for (const Vec& onPlane : {centre, centre + 0.4f * r * camera.rightVector() - 0.3f * r * camera.upVector()}) {
    const Eye left = Eye::Left, right = Eye::Right;
    const Vec l = deviceCoordinates(camera, onPlane, &left), rr = deviceCoordinates(camera, onPlane, &right);
    const Vec mono = deviceCoordinates(camera, onPlane, nullptr);
    EXPECT_NEAR(l.x, rr.x, 1e-5f);
    EXPECT_NEAR(l.y, rr.y, 1e-5f);
    EXPECT_NEAR(l.x, mono.x, 1e-5f);
    EXPECT_NEAR(l.y, mono.y, 1e-5f);
  }
}

TEST_P(EyeMatrices, NearPointsCrossAndFarPointsDoNot) {
  const Eye left = Eye::Left, right = Eye::Right;
  const Vec view = camera.viewDirection();
  const Vec nearer = camera.sceneCenter() - 0.5f * camera.sceneRadius() * view;
  const Vec farther = camera.sceneCenter() + 0.5f * camera.sceneRadius() * view;
  // In front of the focus plane the left eye sees a point further right than the right eye.
  EXPECT_GT(deviceCoordinates(camera, nearer, &left).x, deviceCoordinates(camera, nearer, &right).x + 1e-3f);
  EXPECT_LT(deviceCoordinates(camera, farther, &left).x, deviceCoordinates(camera, farther, &right).x - 1e-3f);
  // Stereo shifts sideways only.
  EXPECT_NEAR(deviceCoordinates(camera, nearer, &left).y, deviceCoordinates(camera, nearer, &right).y, 1e-5f);
}

TEST(EyeSeparation, GrowsWithTheDistanceToTheSceneCentre) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  camera.showEntireScene();
  const float close = camera.eyeSeparation();
  camera.setPosition(camera.position() * 2.0f);
  EXPECT_NEAR(camera.eyeSeparation(), 2.0f * close, 1e-5f);
  camera.setIODistance(2.0f * camera.IODistance());
  EXPECT_NEAR(camera.eyeSeparation(), 4.0f * close, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, EyeMatrices,
    ::testing::Values(Pose{"framed", Vec(), Quaternion(), Vec(), 1.0f},
                      Pose{"turned", Vec(), Quaternion(Vec(0.3f, 1.0f, 0.2f), 0.9), Vec(), 1.0f},
                      Pose{"offCentreLargeScene", Vec(), Quaternion(Vec(1.0f, 0.0f, 0.0f), -0.6), Vec(5, -2, 3), 20.0f},
                      Pose{"movedCloser", Vec(0.5f, 0.3f, 2.2f), Quaternion(Vec(0.0f, 1.0f, 0.0f), 0.2), Vec(), 1.0f}),
    [](const ::testing::TestParamInfo<Pose>& info) { return std::string(info.param.name); });

}  // namespace
