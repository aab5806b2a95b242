// What a frame shows: the scene, the library's overlays, text and screen-space drawing.
#include <QImage>

#include "ReadyViewerTest.h"
#include "ScriptedViewer.h"

namespace {

using RenderTest = ondrel::testing::ReadyViewerTest<ScriptedViewer>;

TEST_F(RenderTest, OverlaysLeaveTheSceneStateAsTheyFoundIt) {
  int frames = 0;
  bool lightingSeenOn = true;
  GLint matrixMode = 0;
  viewer.drawing = [&](ScriptedViewer&) {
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
  int red = 0, elsewhere = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) {
      const bool isRed = qRed(frame.pixel(x, y)) > 150 && qGreen(frame.pixel(x, y)) < 80;
      (x >= 8 && x < 200 && y >= 10 && y <= 34 ? red : elsewhere) += isRed;
    }
  EXPECT_GT(red, 30);
  EXPECT_EQ(elsewhere, 0);
}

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
