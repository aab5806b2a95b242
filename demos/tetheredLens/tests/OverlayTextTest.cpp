// tetheredLens's status text and the library's frame-time text, through real key events on a
// shown window: the demo's text stays on top of close geometry, the frame time never covers
// the demo's text, and it shows what a frame takes to draw.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <vector>

#include "ReadyViewer.h"
#include "Viewer.h"

using ondrel::Vec;

namespace {

const char* const worldLine = "Constraint direction defined w/r to WORLD (SPACE)";

// The rectangles tetheredLens's seven texts take in a w by h window.
std::vector<QRect> statusBoxes(int w, int h) {
  const QFontMetrics metrics{QFont()};
  const struct {
    int x, y;
    const char* text;
  } texts[] = {{10, h - 30, "TRANSLATION :"}, {190, h - 30, "X (G)"},      {10, h - 60, "FREE (T)"},
               {w - 220, h - 30, "ROTATION :"}, {w - 100, h - 30, "X (D)"}, {w - 220, h - 60, "FREE (R)"},
               {20, 20, worldLine}};
  std::vector<QRect> boxes;
  for (const auto& t : texts) boxes.push_back(metrics.boundingRect(t.text).translated(t.x, t.y));
  return boxes;
}

bool isText(const QColor& c) { return std::abs(c.red() - 180) < 12 && std::abs(c.green() - 180) < 12 && std::abs(c.blue() - 180) < 12; }

int textPixelsIn(const QImage& frame, const QRect& box) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (frame.rect().contains(x, y) && isText(frame.pixelColor(x, y))) ++count;
  return count;
}

class OverlayText : public ::testing::Test {
protected:
  void show(QSize size = QSize(600, 400)) { ASSERT_TRUE(ondrel::testing::showReady(viewer, size)); }
  Viewer viewer;
};

// Close to the axis origin the axis fills the window; the status line is still drawn over it.
TEST_F(OverlayText, TheDemosTextStaysOnTopOfCloseGeometry) {
  show();
  const QRect topLine = statusBoxes(600, 400).back();
  const int far = textPixelsIn(viewer.renderFrame(), topLine);
  ASSERT_GT(far, 50);
  // Right in front of the origin, looking at it: the axis arrows cover the top line.
  viewer.camera()->setPosition(Vec(0.02f, -0.05f, 0.12f));
  const QImage close = viewer.renderFrame();
  EXPECT_GT(textPixelsIn(close, topLine), far * 8 / 10) << "the status text is hidden by the scene";
}

// In a 200 by 150 window the frame time goes where the demo wrote nothing, or is left out.
TEST_F(OverlayText, TheFrameTimeNeverCoversTheDemosText) {
  for (const QSize size : {QSize(600, 400), QSize(200, 150)}) {
    show(size);
    const QImage without = viewer.renderFrame();
    QTest::keyClick(&viewer, Qt::Key_F);
    QTest::qWait(50);
    const QImage with = viewer.renderFrame();
    QTest::keyClick(&viewer, Qt::Key_F);
    int changed = 0, overDemoText = 0;
    const std::vector<QRect> boxes = statusBoxes(size.width(), size.height());
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) == without.pixel(x, y)) continue;
        ++changed;
        if (std::any_of(boxes.begin(), boxes.end(), [&](const QRect& b) { return b.contains(x, y); })) ++overDemoText;
      }
    EXPECT_EQ(overDemoText, 0) << "the frame time covers the demo's text at " << size.width() << "x" << size.height();
    if (size == QSize(600, 400)) EXPECT_GT(changed, 50) << "no frame time shown where there is room";
  }
}

// Right after start and after idling, the time shown is what a frame takes to draw, not the
// first frame's set-up nor the time between frames.
TEST_F(OverlayText, TheFrameTimeIsTheTimeAFrameTakes) {
  show();
  QTest::keyClick(&viewer, Qt::Key_F);
  QTest::qWait(100);
  // What the window shows right after F, and after a second of idling and a key.
  const double afterStart = viewer.frameMilliseconds();
  QTest::qWait(1000);
  QTest::keyClick(&viewer, Qt::Key_A);
  QTest::qWait(50);
  const double afterIdle = viewer.frameMilliseconds();
  std::vector<double> draws;
  for (int i = 0; i < 9; ++i) {
    QElapsedTimer timer;
    timer.start();
    viewer.renderFrame();
    draws.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(draws.begin(), draws.end());
  const double typical = draws[draws.size() / 2];
  // Set-up or idle time counted in shows as hundreds of milliseconds; the margin lets a frame
  // or two slowed by a busy machine through.
  const double bound = 3.0 * typical + 25.0;
  EXPECT_GT(afterStart, 0.0);
  EXPECT_LT(afterStart, bound) << "a frame takes about " << typical << " ms";
  EXPECT_LT(afterIdle, bound) << "a frame takes about " << typical << " ms";
}

}  // namespace
