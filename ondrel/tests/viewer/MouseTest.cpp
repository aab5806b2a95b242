// The mouse bindings, driven by real mouse events on the window.
#include <cmath>

#include "UserInput.h"
#include "ViewerFixture.h"

using ondrel::ManipulatedFrame;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

const QPoint centre(300, 200);

TEST_F(ViewerTest, OpensAtSixHundredByFourHundred) {
  EXPECT_EQ(viewer->sizeHint(), QSize(600, 400));
  EXPECT_EQ(viewer->size(), QSize(600, 400));
  EXPECT_EQ(viewer->inits, 1);
}

TEST_F(ViewerTest, LeftDragTurnsTheCameraAboutTheSceneCentre) {
  const ondrel::Camera* camera = viewer->camera();
  const float distance = (camera->position() - camera->sceneCenter()).norm();
  drag(Qt::LeftButton, centre, centre + QPoint(120, 0));
  // Turned, at the same distance, still looking at the centre.
  EXPECT_GT(std::fabs(camera->orientation().angle()), 0.3);
  EXPECT_NEAR((camera->position() - camera->sceneCenter()).norm(), distance, 1e-4f);
  const Vec projected = camera->projectedCoordinatesOf(camera->sceneCenter());
  EXPECT_NEAR(projected.x, 300.0f, 0.5f);
  EXPECT_NEAR(projected.y, 200.0f, 0.5f);
  // Dragging right turns the scene's front to the right: the camera swings to the left.
  EXPECT_LT(camera->position().x, 0.0f);
  // A horizontal drag turns about the vertical axis only.
  EXPECT_NEAR(camera->position().y, 0.0f, 1e-4f);
}

TEST_F(ViewerTest, DraggingBackToThePressPointRestoresTheView) {
  const Quaternion before = viewer->camera()->orientation();
  using ondrel::testing::sendMouse;
  sendMouse(viewer.get(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  for (const QPoint p : {QPoint(400, 120), QPoint(150, 300), centre})
    sendMouse(viewer.get(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
  sendMouse(viewer.get(), QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
  EXPECT_NEAR((viewer->camera()->orientation().inverse() * before).angle(), 0.0, 1e-5);
}

TEST_F(ViewerTest, RightDragMovesTheSceneWithTheMouse) {
  const ondrel::Camera* camera = viewer->camera();
  const Quaternion orientation = camera->orientation();
  drag(Qt::RightButton, centre, centre + QPoint(100, -50));
  EXPECT_NEAR((camera->orientation().inverse() * orientation).angle(), 0.0, 1e-6);
  const Vec projected = camera->projectedCoordinatesOf(Vec(0, 0, 0));
  EXPECT_NEAR(projected.x, 400.0f, 0.5f);
  EXPECT_NEAR(projected.y, 150.0f, 0.5f);
}

TEST_F(ViewerTest, WheelAndMiddleDragZoomInProportionToTheSceneRadius) {
  ondrel::Camera* camera = viewer->camera();
  const float start = camera->distanceToSceneCenter();
  wheel(120);
  const float oneNotch = start - camera->distanceToSceneCenter();
  EXPECT_GT(oneNotch, 0.0f);
  wheel(-120);
  EXPECT_NEAR(camera->distanceToSceneCenter(), start, 1e-4f);

  drag(Qt::MiddleButton, centre, centre + QPoint(0, -40));
  EXPECT_LT(camera->distanceToSceneCenter(), start);

  // Ten times the scene: ten times the step.
  viewer->setSceneRadius(10.0f);
  viewer->showEntireScene();
  const float bigStart = camera->distanceToSceneCenter();
  wheel(120);
  EXPECT_NEAR(bigStart - camera->distanceToSceneCenter(), 10.0f * oneNotch, 1e-3f);
}

// Depth of the pivot in front of the camera: positive while the camera faces it from in front.
float pivotDepth(const ondrel::Camera& camera) { return -camera.cameraCoordinatesOf(camera.pivotPoint()).z; }

// Nearer at every notch until single precision allows no nearer (some eighty notches in), and
// never at or past the pivot.
TEST_F(ViewerTest, AHundredWheelNotchesNeverReachThePivot) {
  const ondrel::Camera& camera = *viewer->camera();
  float depth = pivotDepth(camera);
  for (int notch = 0; notch < 100; ++notch) {
    wheel(120);
    const float now = pivotDepth(camera);
    ASSERT_GT(now, 0.0f) << "behind the pivot after " << notch + 1 << " notches";
    if (notch < 70)
      ASSERT_LT(now, depth) << "no nearer after " << notch + 1 << " notches";
    else
      ASSERT_LE(now, depth) << "farther after " << notch + 1 << " notches";
    depth = now;
  }
  // At the closest the wheel goes, the first notch out moves out.
  wheel(-120);
  EXPECT_GT(pivotDepth(camera), 1.1f * depth);
}

TEST_F(ViewerTest, ALongMiddleDragNeverReachesThePivot) {
  const ondrel::Camera& camera = *viewer->camera();
  const float start = pivotDepth(camera);
  // Five window heights upwards, in one drag and then in steps.
  drag(Qt::MiddleButton, QPoint(300, 399), QPoint(300, 399 - 2000), Qt::NoModifier, 40);
  EXPECT_GT(pivotDepth(camera), 0.0f);
  EXPECT_LT(pivotDepth(camera), 0.1f * start);
  for (int i = 0; i < 5; ++i) drag(Qt::MiddleButton, QPoint(300, 399), QPoint(300, 0));
  EXPECT_GT(pivotDepth(camera), 0.0f);
}

// Left press, a right click in the middle of the drag, then on to the end: the left drag turns
// the camera as far as it would have without the right click.
TEST_F(ViewerTest, ASecondButtonClickedDuringADragLeavesTheDragGoing) {
  using ondrel::testing::sendMouse;
  const Quaternion start = viewer->camera()->orientation();
  drag(Qt::LeftButton, centre, centre + QPoint(100, 0));
  const double wholeTurn = (viewer->camera()->orientation().inverse() * start).angle();
  viewer->camera()->setOrientation(start);
  viewer->showEntireScene();

  sendMouse(viewer.get(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  sendMouse(viewer.get(), QEvent::MouseMove, centre + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
  sendMouse(viewer.get(), QEvent::MouseButtonPress, centre + QPoint(20, 0), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  sendMouse(viewer.get(), QEvent::MouseButtonRelease, centre + QPoint(20, 0), Qt::RightButton, Qt::LeftButton);
  EXPECT_TRUE(viewer->cameraIsManipulated());
  sendMouse(viewer.get(), QEvent::MouseMove, centre + QPoint(100, 0), Qt::NoButton, Qt::LeftButton);
  sendMouse(viewer.get(), QEvent::MouseButtonRelease, centre + QPoint(100, 0), Qt::LeftButton, Qt::NoButton);

  EXPECT_NEAR((viewer->camera()->orientation().inverse() * start).angle(), wholeTurn, 1e-4);
  EXPECT_FALSE(viewer->cameraIsManipulated());
}

TEST_F(ViewerTest, ControlDragMovesTheManipulatedFrameAndNotTheCamera) {
  ManipulatedFrame frame;
  viewer->setManipulatedFrame(&frame);
  const Vec cameraPosition = viewer->camera()->position();
  drag(Qt::RightButton, centre, centre + QPoint(60, 0), Qt::ControlModifier);
  EXPECT_EQ(viewer->camera()->position(), cameraPosition);
  EXPECT_GT(frame.position().x, 0.05f);
  EXPECT_NEAR(viewer->camera()->projectedCoordinatesOf(frame.position()).x, 360.0f, 0.5f);

  drag(Qt::LeftButton, centre, centre + QPoint(0, 80), Qt::ControlModifier);
  EXPECT_GT(frame.orientation().angle(), 0.2);
  EXPECT_EQ(viewer->camera()->position(), cameraPosition);

  // Without Control the same drag moves the camera again.
  drag(Qt::RightButton, centre, centre + QPoint(60, 0));
  EXPECT_NE(viewer->camera()->position(), cameraPosition);
  viewer->setManipulatedFrame(nullptr);
}

TEST_F(ViewerTest, QuickSketchWhileTheCameraMovesDrawAfter) {
  const int drawsBefore = viewer->draws;
  drag(Qt::LeftButton, centre, centre + QPoint(80, 30), Qt::NoModifier, 6);
  EXPECT_EQ(viewer->sketches, 6);
  EXPECT_EQ(viewer->draws, drawsBefore + 1);  // the frame after the release
  EXPECT_FALSE(viewer->cameraIsManipulated());

  // Moving the manipulated frame is no camera motion.
  ManipulatedFrame frame;
  viewer->setManipulatedFrame(&frame);
  drag(Qt::LeftButton, centre, centre + QPoint(80, 30), Qt::ControlModifier, 3);
  EXPECT_EQ(viewer->sketches, 6);
  viewer->setManipulatedFrame(nullptr);
}

}  // namespace
