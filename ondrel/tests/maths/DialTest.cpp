#include <gtest/gtest.h>

#include <cmath>

#include "ondrel/Camera.h"
#include "ondrel/Dial.h"
#include "ondrel/LocalConstraint.h"
#include "ondrel/WorldConstraint.h"

using ondrel::Camera;
using ondrel::Dial;
using ondrel::ManipulatedFrame;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

QPointF onCircle(const QPointF& centre, double radius, double angle) {
  // Counterclockwise on screen: y grows downward.
  return centre + QPointF(radius * std::cos(angle), -radius * std::sin(angle));
}

TEST(Dial, CountsTheAngleSweptThroughWholeTurns) {
  const QPointF centre(300, 200);
  Dial dial;
  dial.start(onCircle(centre, 80, 0.0), centre);
  // Two turns counterclockwise on a wobbly circle, then one back.
  for (int i = 1; i <= 144; ++i) dial.moveTo(onCircle(centre, 80 + 30 * std::sin(i * 0.3), i * M_PI / 36));
  EXPECT_NEAR(dial.angle(), 4 * M_PI, 1e-9);
  for (int i = 143; i >= 72; --i) dial.moveTo(onCircle(centre, 50, i * M_PI / 36));
  EXPECT_NEAR(dial.angle(), 2 * M_PI, 1e-9);
}

TEST(Dial, PointsAtTheCentreAreSkipped) {
  const QPointF centre(100, 100);
  Dial dial;
  dial.start(QPointF(150, 100), centre);
  // No direction there: the angle holds, and no bogus step is taken from or to it.
  EXPECT_EQ(dial.moveTo(QPointF(100, 100)), 0.0);
  EXPECT_EQ(dial.moveTo(QPointF(100, 98)), 0.0);
  EXPECT_NEAR(dial.moveTo(QPointF(100, 50)), M_PI / 2, 1e-12);
  EXPECT_NEAR(dial.moveTo(QPointF(50, 100)), M_PI, 1e-12);
}

// What the user sees: the scene turns about the view axis with the cursor, at the cursor's
// angle, whether the constraint is given in the world or in the camera's own frame.
class CameraDial : public testing::TestWithParam<bool> {};

TEST_P(CameraDial, OneCircleWithTheMouseIsOneTurnOfTheScene) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  camera.showEntireScene();
  ondrel::WorldConstraint world;
  ondrel::LocalConstraint local;
  ondrel::AxisPlaneConstraint& constraint = GetParam() ? static_cast<ondrel::AxisPlaneConstraint&>(world) : local;
  constraint.setRotationConstraint(ondrel::AxisPlaneConstraint::AXIS, Vec(0, 0, 1));
  camera.frame()->setConstraint(&constraint);

  const QPointF centre(300, 200);
  const Vec marker(0.5f, 0, 0);  // a scene point right of the centre
  const Vec startPixel = camera.projectedCoordinatesOf(marker);
  camera.frame()->startAction(ManipulatedFrame::ROTATE, onCircle(centre, 120, 0.0).toPoint(), camera);
  EXPECT_TRUE(camera.frame()->isDialing());
  double previous = 0.0;
  for (int i = 1; i <= 36; ++i) {
    const double a = i * 2 * M_PI / 36;
    camera.frame()->dragTo(onCircle(centre, 120, a).toPoint(), camera);
    // The marker follows the cursor round the centre at the cursor's angle (to a pixel).
    const Vec p = camera.projectedCoordinatesOf(marker);
    const double turned = std::remainder(std::atan2(200.0 - p.y, p.x - 300.0) - a, 2 * M_PI);
    EXPECT_NEAR(turned, 0.0, 0.02) << "step " << i;
    // A steady sweep turns at a steady rate: no speeding up.
    const double angle = (camera.orientation()).angle();
    if (i < 18) EXPECT_NEAR(angle - previous, 2 * M_PI / 36, 0.01) << "step " << i;
    previous = angle;
  }
  camera.frame()->endAction();
  EXPECT_LT((camera.projectedCoordinatesOf(marker) - startPixel).norm(), 1.0f);
  EXPECT_LT(1.0 - std::fabs(camera.orientation().w()), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Reference, CameraDial, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "World" : "Camera"; });

TEST(Dial, AnAxisAcrossTheViewStillTurnsAsATrackball) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  ondrel::WorldConstraint constraint;
  constraint.setRotationConstraint(ondrel::AxisPlaneConstraint::AXIS, Vec(0, 1, 0));
  camera.frame()->setConstraint(&constraint);
  camera.frame()->startAction(ManipulatedFrame::ROTATE, QPoint(300, 200), camera);
  EXPECT_FALSE(camera.frame()->isDialing());
  camera.frame()->dragTo(QPoint(340, 200), camera);
  EXPECT_GT(camera.orientation().angle(), 0.1);
  EXPECT_NEAR(std::fabs(camera.orientation().axis().y), 1.0f, 1e-5f);
}

TEST(Dial, AManipulatedFrameTurnsWithTheCursor) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  ManipulatedFrame frame;
  ondrel::LocalConstraint constraint;
  constraint.setRotationConstraint(ondrel::AxisPlaneConstraint::AXIS, Vec(0, 0, 1));
  frame.setConstraint(&constraint);
  frame.startAction(ManipulatedFrame::ROTATE, QPoint(400, 200), camera);
  frame.dragTo(QPoint(300, 100), camera);  // a quarter turn counterclockwise round the centre
  EXPECT_LT((frame.inverseTransformOf(Vec(1, 0, 0)) - Vec(0, 1, 0)).norm(), 1e-5f);
}

}  // namespace
