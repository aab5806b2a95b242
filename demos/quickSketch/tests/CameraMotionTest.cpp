// The viewer as a user meets it: the sketch while dragging the camera, the full tube after,
// the shiny material and the help window.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "SketchViewer.h"
#include "UserInput.h"
#include "ReadyViewer.h"

namespace {

// Each test gets a fresh viewer, shown and ready, whose frames log records one entry for every
// draw() or quickSketch() call.
class QuickSketchViewer : public ::testing::Test {
protected:
  void SetUp() override {
    viewer = std::make_unique<SketchViewer>();
    viewer->setStateFileName("quickSketch.state");
    ASSERT_TRUE(ondrel::testing::showReady(*viewer));
  }
  // Passes button as the event's own button and held as the buttons down during it, with no
  // keyboard modifier.
  void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    ondrel::testing::sendMouse(viewer.get(), type, at, button, held);
  }
  std::unique_ptr<SketchViewer> viewer;
};

TEST_F(QuickSketchViewer, DraggingTheCameraSketchesEachFrameAndRedrawsInFullAfter) {
  // The three buttons drag in turn, each starting from the camera pose the previous drag left.
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button);
    const ondrel::Vec before = viewer->camera()->position();
    viewer->frames.clear();
    send(QEvent::MouseButtonPress, QPoint(300, 200), button, button);
    for (int step = 1; step <= 4; ++step) {
      // Moves report no button of their own, only the held one. Each move must add exactly one
      // sketched frame of 2 strips times 59 quads, that is 118.
      send(QEvent::MouseMove, QPoint(300 + 25 * step, 200 - 10 * step), Qt::NoButton, button);
      ASSERT_EQ(viewer->frames.size(), size_t(step));
      EXPECT_TRUE(viewer->frames.back().sketched);
      EXPECT_EQ(viewer->frames.back().primitives, 2u * 59u);
    }
    // After the release the last frame is the full tube, 50 times 599 = 29950 quads, and the
    // camera must have moved by more than 1e-3.
    send(QEvent::MouseButtonRelease, QPoint(400, 160), button, Qt::NoButton);
    ASSERT_FALSE(viewer->frames.empty());
    EXPECT_FALSE(viewer->frames.back().sketched);
    EXPECT_EQ(viewer->frames.back().primitives, 50u * 599u);
    EXPECT_GT((viewer->camera()->position() - before).norm(), 1e-3f);
  }
}

// The wheel nears the pivot in ever smaller steps: a hundred notches toward the scene still
// show it, with the camera in front of the pivot.
TEST_F(QuickSketchViewer, AHundredWheelNotchesTowardTheSceneNeverLeaveAnEmptyView) {
  const ondrel::Camera& camera = *viewer->camera();
  const QRgb background = viewer->backgroundColor().rgb();
  for (int notch = 1; notch <= 100; ++notch) {
    ondrel::testing::turnWheel(viewer.get(), 120);
    // A point in front of the camera has negative camera-space z, so the negated z must stay
    // positive.
    ASSERT_GT(-camera.cameraCoordinatesOf(camera.pivotPoint()).z, 0.0f) << "behind the pivot after " << notch;
    // Only every tenth notch renders, and the count samples one pixel in 16 (every fourth row and
    // column).
    if (notch % 10 != 0) continue;
    const QImage frame = viewer->renderFrame();
    int scene = 0;
    for (int y = 0; y < frame.height(); y += 4)
      for (int x = 0; x < frame.width(); x += 4) scene += frame.pixel(x, y) != background;
    ASSERT_GT(scene, 100) << "an empty view after " << notch << " notches";
  }
}

TEST_F(QuickSketchViewer, FramesAtRestDrawTheFullTube) {
  viewer->frames.clear();
  // updateGL() and renderFrame() must each add exactly one frame, so the log holds two, neither
  // sketched.
  viewer->updateGL();
  viewer->renderFrame();
  ASSERT_EQ(viewer->frames.size(), 2u);
  for (const auto& frame : viewer->frames) {
    EXPECT_FALSE(frame.sketched);
    EXPECT_EQ(frame.primitives, 50u * 599u);
  }
}

TEST_F(QuickSketchViewer, TubeIsShinyOnBothSides) {
  viewer->makeCurrent();
  for (const GLenum face : {GL_FRONT, GL_BACK}) {
    GLfloat shininess = 0, specular[4] = {};
    glGetMaterialfv(face, GL_SHININESS, &shininess);
    glGetMaterialfv(face, GL_SPECULAR, specular);
    EXPECT_EQ(shininess, 50.0f);
    EXPECT_EQ(specular[0], 0.8f);
    EXPECT_EQ(specular[1], 0.8f);
    EXPECT_EQ(specular[2], 0.8f);
    EXPECT_EQ(specular[3], 1.0f);
  }
  // A lit frame shows a specular highlight: some pixel of the tube is nearly white.
  const QImage frame = viewer->renderFrame();
  // Takes the largest per-pixel minimum of the three channels, so only a pixel bright in red,
  // green and blue at once can exceed 200.
  int brightest = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) brightest = std::max(brightest, qMin(qMin(qRed(frame.pixel(x, y)), qGreen(frame.pixel(x, y))), qBlue(frame.pixel(x, y))));
  EXPECT_GT(brightest, 200);
}

}  // namespace
