// tetheredLens's rotation held to the Z axis while the camera looks down it, driven by real
// mouse drags: the scene turns like a dial, by the angle the cursor sweeps round the centre,
// whether Z is the world's axis or the camera's.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

#include "ReadyViewerTest.h"
#include "UserInput.h"
#include "Viewer.h"

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

struct DialCase {
  const char* name;
  QVector<int> keys;  // from the start: rotation AXIS, then D twice for Z
};

class DialRotation : public ondrel::testing::ReadyViewerTest<Viewer>, public ::testing::WithParamInterface<DialCase> {
protected:
  // Turn of the scene about the view axis since the start, counterclockwise on screen.
  double sceneTurn(const Quaternion& start) const {
    const Quaternion change = viewer.camera()->orientation().inverse() * start;
    // The change is (close to) a turn about the camera's z axis.
    return 2.0 * std::atan2(change.z(), change.w());
  }
  QPoint pivotPixel() const {
    const Vec p = viewer.camera()->projectedCoordinatesOf(viewer.camera()->pivotPoint());
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
  }
  QPoint onCircle(const QPoint& centre, double radius, double angle) const {
    return centre + QPoint(int(std::lround(radius * std::cos(angle))), int(-std::lround(radius * std::sin(angle))));
  }
};

TEST_P(DialRotation, ACircleWithTheMouseTurnsTheSceneOnceFollowingTheCursor) {
  for (int key : GetParam().keys) QTest::keyClick(&viewer, key);
  // The constraint's axis points at the viewer.
  ASSERT_NEAR(viewer.camera()->frame()->constraint()->rotationAxisInWorld(*viewer.camera()->frame()).unit() *
                  viewer.camera()->viewDirection(),
              -1.0f, 1e-5f);
  const QPoint centre = pivotPixel();
  const Quaternion start = viewer.camera()->orientation();
  QWidget* w = &viewer;
  using ondrel::testing::sendMouse;
  sendMouse(w, QEvent::MouseButtonPress, onCircle(centre, 150, 0.0), Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= 48; ++i) {
    const double angle = i * 2.0 * M_PI / 48;
    sendMouse(w, QEvent::MouseMove, onCircle(centre, 150, angle), Qt::NoButton, Qt::LeftButton);
    // The scene has turned as far as the cursor went round, at every step.
    EXPECT_NEAR(std::remainder(sceneTurn(start) - angle, 2 * M_PI), 0.0, 0.03) << "step " << i;
  }
  sendMouse(w, QEvent::MouseButtonRelease, onCircle(centre, 150, 0.0), Qt::LeftButton, Qt::NoButton);
  // One circle, one turn: back where it started.
  EXPECT_NEAR(std::remainder(sceneTurn(start), 2 * M_PI), 0.0, 0.03);
}

TEST_P(DialRotation, AStraightDragTurnsByTheAngleItSweepsNotFasterAndFaster) {
  for (int key : GetParam().keys) QTest::keyClick(&viewer, key);
  const QPoint centre = pivotPixel();
  const Quaternion start = viewer.camera()->orientation();
  // A straight line 100 px right of the centre, from 150 px below to 150 px above, in 15 px steps.
  using ondrel::testing::sendMouse;
  const QPoint from = centre + QPoint(100, 150);
  sendMouse(&viewer, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= 20; ++i) {
    const QPoint at = from - QPoint(0, 15 * i);
    sendMouse(&viewer, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    const double swept = std::atan2(double(centre.y() - at.y()), double(at.x() - centre.x())) -
                         std::atan2(double(centre.y() - from.y()), double(from.x() - centre.x()));
    EXPECT_NEAR(sceneTurn(start), swept, 0.03) << "step " << i;
  }
  sendMouse(&viewer, QEvent::MouseButtonRelease, from - QPoint(0, 300), Qt::LeftButton, Qt::NoButton);
}

INSTANTIATE_TEST_SUITE_P(Reference, DialRotation,
                         ::testing::Values(DialCase{"World", {Qt::Key_R, Qt::Key_D, Qt::Key_D}},
                                           DialCase{"Camera", {Qt::Key_Space, Qt::Key_R, Qt::Key_D, Qt::Key_D}}),
                         [](const ::testing::TestParamInfo<DialCase>& p) { return std::string(p.param.name); });

}  // namespace
