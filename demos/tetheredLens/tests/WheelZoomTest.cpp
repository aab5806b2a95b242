// The wheel over tetheredLens's red ribbon, turned through real wheel events: the camera nears
// the ribbon a fixed share of the way at each notch, keeps it under the cursor, never passes
// through it, and notches out retrace the notches in exactly.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <optional>

#include "ReadyViewerTest.h"
#include "UserInput.h"
#include "Viewer.h"

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

bool isRibbonRed(const QColor& c) { return c.red() > 110 && c.green() < 90 && c.blue() < 90 && c.red() > 2 * c.blue(); }

class WheelOverTheRibbon : public ondrel::testing::ReadyViewerTest<Viewer> {
protected:
  // A pixel of the red lowest turn of the ribbon, in the frame the viewer shows at start.
  std::optional<QPoint> redPixel() {
    const QImage frame = viewer.renderFrame();
    for (int y = frame.height() - 80; y > frame.height() / 2; y -= 3)
      for (int x = frame.width() / 2 - 60; x < frame.width() / 2 + 60; x += 3)
        if (isRibbonRed(frame.pixelColor(x, y)) && isRibbonRed(frame.pixelColor(x + 2, y)) &&
            isRibbonRed(frame.pixelColor(x, y + 2)))
          return QPoint(x, y);
    return std::nullopt;
  }
  // The ribbon's point the wheel aims at: at the centre of the pixel, where its depth is read.
  std::optional<Vec> ribbonPointAt(const QPoint& pixel) {
    const std::optional<Vec> corner = viewer.pointUnderPixel(pixel);
    if (!corner) return std::nullopt;
    const float depth = viewer.camera()->projectedCoordinatesOf(*corner).z;
    return viewer.camera()->unprojectedCoordinatesOf(Vec(pixel.x() + 0.5f, pixel.y() + 0.5f, depth));
  }
  void notches(int count, int delta, const QPoint& at, const Vec& onRibbon) {
    for (int i = 0; i < count; ++i) {
      ondrel::testing::turnWheel(&viewer, delta, Qt::NoModifier, at);
      const Vec seen = viewer.camera()->projectedCoordinatesOf(onRibbon);
      ASSERT_NEAR(seen.x, at.x() + 0.5f, 1.0f) << "notch " << i << ": the ribbon left the cursor";
      ASSERT_NEAR(seen.y, at.y() + 0.5f, 1.0f) << "notch " << i << ": the ribbon left the cursor";
      // In front of the camera and inside the depth range: the camera has not gone through it.
      ASSERT_GT(seen.z, 0.0f) << "notch " << i;
      ASSERT_LT(seen.z, 1.0f) << "notch " << i;
      ASSERT_GT(-viewer.camera()->cameraCoordinatesOf(onRibbon).z, 0.0f) << "notch " << i;
    }
  }
};

TEST_F(WheelOverTheRibbon, SixtyNotchesInKeepItUnderTheCursorAndSixtyOutComeBack) {
  const std::optional<QPoint> cursor = redPixel();
  ASSERT_TRUE(cursor) << "no red ribbon in the first frame";
  const std::optional<Vec> onRibbon = ribbonPointAt(*cursor);
  ASSERT_TRUE(onRibbon);
  const Vec startPosition = viewer.camera()->position();
  const Quaternion startOrientation = viewer.camera()->orientation();
  const float startDistance = (*onRibbon - startPosition).norm();

  notches(1, 120, *cursor, *onRibbon);
  // A notch covers a fixed share of the way to the point under the cursor.
  const float share = 1.0f - (*onRibbon - viewer.camera()->position()).norm() / startDistance;
  EXPECT_GT(share, 0.05f);
  EXPECT_LT(share, 0.3f);
  notches(59, 120, *cursor, *onRibbon);
  EXPECT_NEAR((*onRibbon - viewer.camera()->position()).norm(), startDistance * std::pow(1.0f - share, 60.0f),
              1e-3f * startDistance);
  // Very close now, and the ribbon is still what the cursor shows.
  const QImage close = viewer.renderFrame();
  EXPECT_TRUE(isRibbonRed(close.pixelColor(*cursor))) << "the ribbon was cut away by the near plane";

  notches(60, -120, *cursor, *onRibbon);
  EXPECT_LT((viewer.camera()->position() - startPosition).norm(), 1e-5f * viewer.sceneRadius());
  EXPECT_LT(1.0 - std::fabs(Quaternion::dot(viewer.camera()->orientation(), startOrientation)), 1e-12);
}

TEST_F(WheelOverTheRibbon, TenNotchesOutUndoTenNotchesIn) {
  const std::optional<QPoint> cursor = redPixel();
  ASSERT_TRUE(cursor);
  const std::optional<Vec> onRibbon = ribbonPointAt(*cursor);
  ASSERT_TRUE(onRibbon);
  notches(50, 120, *cursor, *onRibbon);
  const Vec afterFifty = viewer.camera()->position();
  notches(10, 120, *cursor, *onRibbon);
  notches(10, -120, *cursor, *onRibbon);
  EXPECT_LT((viewer.camera()->position() - afterFifty).norm(), 1e-5f * viewer.sceneRadius());
}

}  // namespace
