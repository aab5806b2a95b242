// What a frame shows: the scene, the library's overlays, text and screen-space drawing.
#include <QFontInfo>
#include <QImage>

#include "ReadyViewerTest.h"
#include "ScriptedViewer.h"

namespace {

using RenderTest = ondrel::testing::ReadyViewerTest<ScriptedViewer>;

// The first frame's draw() turns lighting off and returns. The second frame records the lighting
// and matrix mode it finds on entry. The axis, grid and FPS overlays are drawn in between, so
// finding lighting still off and the modelview mode set shows the overlays put back the scene's
// state instead of imposing their own.
TEST_F(RenderTest, OverlaysLeaveTheSceneStateAsTheyFoundIt) {
  int frames = 0;
  bool lightingSeenOn = true;
  GLint matrixMode = 0;
  viewer.drawing = [&](ScriptedViewer&) {
    // The post-increment compares the old count, so only the very first call disables lighting;
    // later calls fall through to the checks.
    if (frames++ == 0) {
      glDisable(GL_LIGHTING);  // a scene that wants lighting off for good
      return;
    }
    lightingSeenOn = glIsEnabled(GL_LIGHTING);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  };
  viewer.setAxisIsDrawn(true);
  viewer.setGridIsDrawn(true);
  viewer.setFPSIsDisplayed(true);
  viewer.renderFrame();
  viewer.renderFrame();
  EXPECT_FALSE(lightingSeenOn);
  EXPECT_EQ(matrixMode, GL_MODELVIEW);
}

// Both frames are sampled at every other pixel each way, giving 300 by 200 = 60000 points. More
// than 100 differing points counts as the axis being drawn.
TEST_F(RenderTest, TheAxisIsDrawnWhenAsked) {
  const QImage without = viewer.renderFrame();
  viewer.setAxisIsDrawn(true);
  const QImage with = viewer.renderFrame();
  int changed = 0;
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 600; x += 2) changed += without.pixel(x, y) != with.pixel(x, y);
  EXPECT_GT(changed, 100);
}

TEST_F(RenderTest, DrawTextWritesInTheCurrentColourFromTheTopLeft) {
  viewer.drawing = [](ScriptedViewer& v) {
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 0.0f, 0.0f);
    v.drawText(10, 30, QStringLiteral("MMMMMMMM"));
    glEnable(GL_LIGHTING);
  };
  const QImage frame = viewer.renderFrame();
  // A pixel is red when its red channel is above 150 and its green below 80. Every red pixel must
  // land in the box x 8..199, y 10..34, which surrounds text drawn at (10, 30). Text in another
  // place or another colour fails one of the two counts.
  int red = 0, elsewhere = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) {
      const bool isRed = qRed(frame.pixel(x, y)) > 150 && qGreen(frame.pixel(x, y)) < 80;
      (x >= 8 && x < 200 && y >= 10 && y <= 34 ? red : elsewhere) += isRed;
    }
  EXPECT_GT(red, 30);
  EXPECT_EQ(elsewhere, 0);
}

// Text looks as the former viewer's renderText drew it: images/text-before-port.png is a frame
// of that viewer (commit 8c84c01, Qt 5, on this test display) drawing the same three strings.
TEST_F(RenderTest, DrawTextLooksAsRenderTextDid) {
  QFont big;
  big.setPointSize(16);
  big.setBold(true);
  // The fixture's fonts came out at these sizes; a Qt that resolves points to pixels at another
  // resolution (Qt 6 takes 96 dpi where Qt 5 measured the screen) draws other glyphs.
  if (QFontInfo(QFont()).pixelSize() != 13 || QFontInfo(big).pixelSize() != 22)
    GTEST_SKIP() << "fonts resolve to " << QFontInfo(QFont()).pixelSize() << " and " << QFontInfo(big).pixelSize()
                 << " pixels here, not 13 and 22 as in the fixture";
  viewer.drawing = [&](ScriptedViewer& v) {
    glDisable(GL_LIGHTING);
    v.qglColor(v.foregroundColor());
    v.drawText(10, 370, "TRANSLATION :", QFont());
    v.drawText(20, 20, "Constraint direction defined w/r to WORLD (SPACE)", QFont());
    glColor3f(1.0f, 0.2f, 0.1f);
    v.drawText(200, 200, "Quartz gyph 0123", big);
    glEnable(GL_LIGHTING);
  };
  const QImage frame = viewer.renderFrame().convertToFormat(QImage::Format_RGB32);
  const QImage before = QImage(QStringLiteral(ONDREL_TEST_IMAGES "/text-before-port.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(frame.size(), before.size());
  // Pixels that are background in both images are skipped. Every other pixel counts as text, and
  // counts as alike when no channel differs by more than 8. With 3000 text pixels, at least 2850
  // must be alike to pass the 95 percent check.
  int textPixels = 0, alike = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      const QRgb was = before.pixel(x, y), is = frame.pixel(x, y);
      if (was == viewer.backgroundColor().rgb() && is == was) continue;
      ++textPixels;
      alike += std::max({std::abs(qRed(was) - qRed(is)), std::abs(qGreen(was) - qGreen(is)),
                         std::abs(qBlue(was) - qBlue(is))}) <= 8;
    }
  EXPECT_GT(textPixels, 3000);
  EXPECT_GE(alike, textPixels * 95 / 100) << "of " << textPixels << " text pixels";
}

// With upward true, the 20 by 10 green quad at the origin lands at the bottom-left, so (5, 395) is
// green and (5, 5) is not. With upward false it lands at the top-left. The probe at x = 25 shows
// the quad stops before 20 pixels are exceeded.
TEST_F(RenderTest, ScreenCoordinatesPutTheOriginWhereAsked) {
  for (const bool upward : {true, false}) {
    viewer.drawing = [upward](ScriptedViewer& v) {
      glDisable(GL_LIGHTING);
      glColor3f(0.0f, 1.0f, 0.0f);
      v.startScreenCoordinatesSystem(upward);
      glBegin(GL_QUADS);
      glVertex2i(0, 0);
      glVertex2i(20, 0);
      glVertex2i(20, 10);
      glVertex2i(0, 10);
      glEnd();
      v.stopScreenCoordinatesSystem();
      glEnable(GL_LIGHTING);
    };
    const QImage frame = viewer.renderFrame();
    const QRgb green = qRgb(0, 255, 0);
    EXPECT_EQ(frame.pixel(5, upward ? 395 : 5), green) << upward;
    EXPECT_NE(frame.pixel(5, upward ? 5 : 395), green) << upward;
    EXPECT_NE(frame.pixel(25, upward ? 395 : 5), green) << upward;
  }
}

// The quad named 7 spans ±0.2 around the scene centre, so a pick at the window centre hits it. A
// pick near the corner hits nothing, and selectedName() then gives -1.
TEST_F(RenderTest, SelectFindsTheNameDrawnUnderThePoint) {
  viewer.naming = [](ScriptedViewer&) {
    glPushName(7);
    glBegin(GL_QUADS);
    glVertex3f(-0.2f, -0.2f, 0.0f);
    glVertex3f(0.2f, -0.2f, 0.0f);
    glVertex3f(0.2f, 0.2f, 0.0f);
    glVertex3f(-0.2f, 0.2f, 0.0f);
    glEnd();
    glPopName();
  };
  viewer.select(QPoint(300, 200));
  EXPECT_EQ(viewer.selectedName(), 7);
  viewer.select(QPoint(10, 10));
  EXPECT_EQ(viewer.selectedName(), -1);
}

}  // namespace
