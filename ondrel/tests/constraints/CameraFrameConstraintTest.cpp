// The camera frame's mouse motions (drags and the wheel) go through its constraint.
#include <gtest/gtest.h>

#include <QPoint>

#include "GeometryAssertions.h"
#include "ondrel/Camera.h"
#include "ondrel/WorldConstraint.h"

using ondrel::AxisPlaneConstraint;
using ondrel::Camera;
using ondrel::ManipulatedFrame;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// A snapshot taken before the gesture, so the position and orientation afterwards can be compared
// with it.
struct Pose {
  Vec position;
  Quaternion orientation;
};

Pose poseOf(const Camera& camera) { return {camera.position(), camera.orientation()}; }

enum class Gesture { RotateDrag, TranslateDrag, ZoomDrag, Wheel };

// A diagonal gesture away from the window's centre, so every motion has all its components.
void perform(Gesture gesture, Camera& camera) {
  ManipulatedFrame* frame = camera.frame();
  // The press and the release are 150 pixels apart on both axes. The drags pass through (320, 220)
  // on the way, so dragTo runs twice per action.
  const QPoint press(250, 150), release(400, 300);
  switch (gesture) {
  case Gesture::RotateDrag:
  case Gesture::TranslateDrag:
  case Gesture::ZoomDrag: {
    // All three drags map to a ManipulatedFrame action and share one sequence: startAction at the
    // press, the drags, and then endAction.
    const auto action = gesture == Gesture::RotateDrag      ? ManipulatedFrame::ROTATE
                        : gesture == Gesture::TranslateDrag ? ManipulatedFrame::TRANSLATE
                                                            : ManipulatedFrame::ZOOM;
    frame->startAction(action, press, camera);
    frame->dragTo(QPoint(320, 220), camera);
    frame->dragTo(release, camera);
    frame->endAction();
    break;
  }
  case Gesture::Wheel:
    // The wheel has no press point, so one call is the whole gesture.
    frame->wheel(240, camera);
    break;
  }
}

class CameraFrameGesture : public ::testing::TestWithParam<Gesture> {};

TEST_P(CameraFrameGesture, MovesTheCameraWhenFree) {
  Camera camera;
  // A fresh constraint is FREE for both translation and rotation, so every gesture, rotation
  // included, must move the position by more than 0.01.
  ondrel::WorldConstraint constraint;
  camera.frame()->setConstraint(&constraint);
  const Pose before = poseOf(camera);

  perform(GetParam(), camera);

  EXPECT_GT((camera.position() - before.position).norm(), 1e-2f);
}

TEST_P(CameraFrameGesture, DoesNothingWhenEverythingIsForbidden) {
  Camera camera;
  ondrel::WorldConstraint constraint;
  // Both kinds are forbidden, so each of the four gestures must leave the position and orientation
  // as they were. Zoom and wheel are included.
  constraint.setTranslationConstraintType(AxisPlaneConstraint::FORBIDDEN);
  constraint.setRotationConstraintType(AxisPlaneConstraint::FORBIDDEN);
  camera.frame()->setConstraint(&constraint);
  const Pose before = poseOf(camera);

  perform(GetParam(), camera);

  EXPECT_TRUE(vecNear(camera.position(), before.position));
  EXPECT_TRUE(sameRotation(camera.orientation(), before.orientation));
}

// Runs both parametrised tests once per gesture, eight cases in all.
INSTANTIATE_TEST_SUITE_P(AllGestures, CameraFrameGesture,
                         ::testing::Values(Gesture::RotateDrag, Gesture::TranslateDrag, Gesture::ZoomDrag,
                                           Gesture::Wheel));

TEST(CameraFrameDrag, AxisTranslationMovesOnlyAlongTheAxis) {
  Camera camera;
  ondrel::WorldConstraint constraint;
  // The axis is world X. The drag must move x by more than 0.01 while y and z stay within 1e-6.
  constraint.setTranslationConstraint(AxisPlaneConstraint::AXIS, {1, 0, 0});
  camera.frame()->setConstraint(&constraint);
  const Vec before = camera.position();

  perform(Gesture::TranslateDrag, camera);

  const Vec moved = camera.position() - before;
  EXPECT_GT(std::fabs(moved.x), 1e-2f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-6f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-6f);
}

TEST(CameraFrameDrag, AxisRotationTurnsOnlyAboutTheAxis) {
  Camera camera;
  ondrel::WorldConstraint constraint;
  constraint.setRotationConstraint(AxisPlaneConstraint::AXIS, {0, 1, 0});
  camera.frame()->setConstraint(&constraint);
  const Pose before = poseOf(camera);

  perform(Gesture::RotateDrag, camera);

  // The turn, in world coordinates, is about world Y; the camera swings about the centre.
  const Quaternion turn = camera.orientation() * before.orientation.inverse();
  EXPECT_GT(turn.angle(), 0.05);
  // The cross product of the turn's axis with Y is zero only when the axis is parallel to Y, in
  // either sense.
  EXPECT_TRUE(vecNear(turn.axis() ^ Vec(0, 1, 0), {0, 0, 0}, 1e-4f));
  // An unchanged y and an unchanged distance from the origin show that the position only turned
  // about a vertical line through the origin.
  EXPECT_NEAR(camera.position().y, before.position.y, 1e-5f);
  EXPECT_NEAR(camera.position().norm(), before.position.norm(), 1e-4f);
}

}  // namespace
