#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ondrel/Camera.h"
#include "ondrel/Turntable.h"

using ondrel::Camera;
using ondrel::ManipulatedCameraFrame;
using ondrel::ManipulatedFrame;
using ondrel::Quaternion;
using ondrel::Vec;
namespace turntable = ondrel::turntable;

namespace {

const Vec up(0, 1, 0);

TEST(Turntable, LevellingKeepsTheViewAndPutsUpUp) {
  // Rolled, pitched and yawed every which way.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> angle(-M_PI, M_PI);
  for (int i = 0; i < 50; ++i) {
    const Quaternion q = Quaternion(Vec(0, 1, 0), angle(random)) * Quaternion(Vec(1, 0, 0), angle(random) / 2.1) *
                         Quaternion(Vec(0, 0, 1), angle(random));
    const Quaternion level = turntable::levelled(q, up);
    const Vec view = q.rotate(Vec(0, 0, -1));
    EXPECT_LT((level.rotate(Vec(0, 0, -1)) - view).norm(), 1e-5f) << i;
    EXPECT_NEAR(level.rotate(Vec(1, 0, 0)) * up, 0.0f, 1e-5f) << i;
    EXPECT_GT(level.rotate(Vec(0, 1, 0)) * up, 0.0f) << i;
  }
  // Looking straight down, the camera's own horizontal axis is kept.
  const Quaternion down = Quaternion(Vec(1, 0, 0), -M_PI / 2) * Quaternion(Vec(0, 0, 1), 0.0);
  const Quaternion turned = Quaternion(Vec(0, 1, 0), 0.7) * down;
  EXPECT_LT(1.0 - std::fabs(Quaternion::dot(turntable::levelled(turned, up), turned)), 1e-9);
}

TEST(Turntable, YawTurnsAboutUpAndPitchChangesTheElevationByItsAngle) {
  const Quaternion level;  // looking down -z, elevation 0
  const Quaternion yaw = turntable::rotation(level, up, 0.4, 0.0);
  EXPECT_LT(1.0 - std::fabs(Quaternion::dot(yaw, Quaternion(up, 0.4))), 1e-12);
  const Quaternion tilt = turntable::rotation(level, up, 0.0, 0.3);
  EXPECT_NEAR(turntable::elevation(tilt * level, up), 0.3, 1e-6);
  // Looking more from above: the camera's backward axis rises.
  EXPECT_GT((tilt * level).rotate(Vec(0, 0, 1)).y, 0.0f);
}

TEST(Turntable, TiltStopsShortOfThePoles) {
  const Quaternion level;
  for (double pitch : {2.0, -2.0, 10.0}) {
    const double e = turntable::elevation(turntable::rotation(level, up, 0.1, pitch) * level, up);
    EXPECT_NEAR(std::fabs(e), M_PI / 2 - turntable::poleMargin, 1e-6) << pitch;
    EXPECT_EQ(e > 0, pitch > 0);
  }
  // Already past the margin (a top view): no jump, only moving away is allowed.
  const Quaternion top = turntable::levelled(Quaternion(Vec(1, 0, 0), -M_PI / 2), up);
  EXPECT_NEAR(turntable::rotation(top, up, 0.0, 0.5).angle(), 0.0, 1e-9);
  EXPECT_NEAR(turntable::elevation(turntable::rotation(top, up, 0.0, -0.5) * top, up), M_PI / 2 - 0.5, 1e-6);
}

// A camera frame dragged by the mouse in turntable style: the projection of the world's up
// axis through the pivot stays vertical and upward, whatever the drags.
TEST(Turntable, UpStaysVerticalOnScreenOverRandomDrags) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  // Start from a rolled view, as a trackball may leave it.
  camera.setOrientation(Quaternion(Vec(0.3f, 0.2f, 1), 0.8));
  camera.showEntireScene();
  ManipulatedCameraFrame* frame = camera.frame();
  frame->setNavigationStyle(ManipulatedCameraFrame::NavigationStyle::Turntable);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> x(0, 599), y(0, 399);
  for (int drag = 0; drag < 40; ++drag) {
    QPoint at(x(random), y(random));
    frame->startAction(ManipulatedFrame::ROTATE, at, camera);
    for (int step = 0; step < 5; ++step) {
      at = QPoint(x(random), y(random));
      frame->dragTo(at, camera);
      const Vec pivot = camera.projectedCoordinatesOf(camera.pivotPoint());
      const Vec above = camera.projectedCoordinatesOf(camera.pivotPoint() + up * 0.1f);
      EXPECT_NEAR(above.x, pivot.x, 1e-2f) << "drag " << drag;
      EXPECT_LT(above.y, pivot.y) << "drag " << drag;
    }
    frame->endAction();
  }
}

TEST(Turntable, HorizontalDragTurnsTheSceneWithTheMouse) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  ManipulatedCameraFrame* frame = camera.frame();
  frame->setNavigationStyle(ManipulatedCameraFrame::NavigationStyle::Turntable);
  const Vec front(0, 0, 1);  // the scene point facing the camera
  const float before = camera.projectedCoordinatesOf(front).x;
  frame->startAction(ManipulatedFrame::ROTATE, QPoint(300, 200), camera);
  frame->dragTo(QPoint(340, 200), camera);
  EXPECT_GT(camera.projectedCoordinatesOf(front).x, before);
  // The rate: the trackball's near its centre, scaled by the rotation speed.
  EXPECT_NEAR(camera.orientation().angle(), 40 * turntable::radiansPerPixel(600, 400), 1e-5);
  frame->endAction();
  frame->setRotationSpeed(0.5f);
  const Quaternion start = camera.orientation();
  frame->startAction(ManipulatedFrame::ROTATE, QPoint(300, 200), camera);
  frame->dragTo(QPoint(340, 200), camera);
  EXPECT_NEAR((start.inverse() * camera.orientation()).angle(), 20 * turntable::radiansPerPixel(600, 400), 1e-5);
}

}  // namespace
