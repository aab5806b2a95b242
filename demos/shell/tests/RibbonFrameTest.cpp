// The ribbon as a viewer shows it: lit, red-orange at the bottom, blue at the top.
#include <QImage>

#include <cmath>

#include "HelixRibbon.h"
#include "ReadyViewerTest.h"
#include "UserInput.h"

namespace {

class RibbonViewer : public Ondrel {
protected:
  void draw() override { drawHelixRibbon(); }
};

using RibbonFrame = ondrel::testing::ReadyViewerTest<RibbonViewer>;

bool reddish(QRgb p) { return qRed(p) > 2 * qBlue(p) && qRed(p) > 80; }
bool bluish(QRgb p) { return qBlue(p) > 2 * qRed(p) && qBlue(p) > 80; }

TEST_F(RibbonFrame, ShowsRedOrangeLowAndBlueHigh) {
  const QImage frame = viewer.renderFrame();
  ASSERT_EQ(frame.size(), QSize(600, 400));
  int redLow = 0, blueLow = 0, redHigh = 0, blueHigh = 0;
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 600; x += 2) {
      const QRgb p = frame.pixel(x, y);
      (y > 240 ? redLow : redHigh) += reddish(p);
      (y > 240 ? blueLow : blueHigh) += bluish(p);
    }
  EXPECT_GT(redLow, 500);
  EXPECT_GT(blueHigh, 200);
  EXPECT_LT(blueLow, redLow / 10);
  EXPECT_LT(redHigh, blueHigh);
  EXPECT_EQ(frame.pixel(2, 2), viewer.backgroundColor().rgb());
}

// A double click on the ribbon makes the point drawn there the pivot: the point the depth
// buffer holds under the cursor, which lies on the ribbon.
TEST_F(RibbonFrame, ADoubleClickOnTheRibbonMakesThePointThereThePivot) {
  const QImage frame = viewer.renderFrame();
  QPoint onRibbon(-1, -1);
  for (int x = 300; x < 600 && onRibbon.x() < 0; ++x)
    if (frame.pixel(x, 300) != viewer.backgroundColor().rgb() && reddish(frame.pixel(x, 300))) onRibbon = QPoint(x, 300);
  ASSERT_GE(onRibbon.x(), 0) << "no ribbon on row 300";
  viewer.updateGL();
  viewer.makeCurrent();
  GLfloat depth = 1.0f;
  glReadPixels(onRibbon.x(), 399 - onRibbon.y(), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  ASSERT_LT(depth, 1.0f);
  const ondrel::Camera& camera = *viewer.camera();
  const ondrel::Vec expected =
      camera.unprojectedCoordinatesOf(ondrel::Vec(float(onRibbon.x()), float(onRibbon.y()), depth));

  using ondrel::testing::sendMouse;
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
    const bool down = type != QEvent::MouseButtonRelease;
    sendMouse(&viewer, type, onRibbon, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton);
  }

  const ondrel::Vec pivot = camera.pivotPoint();
  EXPECT_LT((pivot - expected).norm(), 1e-3f);
  // On the ribbon: within its radius of the axis and between its lowest and highest points.
  EXPECT_LE(std::hypot(pivot.x, pivot.z), 1.0f + 1e-3f);
  EXPECT_GE(pivot.y, -0.5f - 1e-3f);
  EXPECT_LE(pivot.y, 0.55f);
  EXPECT_GT((pivot - camera.sceneCenter()).norm(), 0.05f);
}

}  // namespace
