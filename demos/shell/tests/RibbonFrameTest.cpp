// The ribbon as a viewer shows it: lit, red-orange at the bottom, blue at the top.
#include <QImage>

#include "HelixRibbon.h"
#include "ReadyViewerTest.h"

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

}  // namespace
