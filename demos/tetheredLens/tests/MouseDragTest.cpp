// The camera under tetheredLens's constraints, moved by real mouse drags on the window: the
// keys set the constraint, a drag moves the camera, and the motion must keep to it.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

#include "ViewerSession.h"

using ondrel::Quaternion;
using ondrel::Vec;
using KeyList = QVector<int>;

namespace {

enum Expectation {
  Moves,   // a free motion: something happens
  Along,   // translation along the axis only, or rotation about it only
  Within,  // translation within the plane whose normal is the axis
  Still,   // no motion at all
};

struct Pose {
  Vec position;
  Quaternion orientation;
};

bool sameRotation(const Quaternion& a, const Quaternion& b) {
  for (int i = 0; i < 3; ++i)
    if ((a.rotate(axis(i)) - b.rotate(axis(i))).norm() > 1e-5f) return false;
  return true;
}

QByteArray describe(const Vec& v) { return QByteArray::number(v.x) + ", " + QByteArray::number(v.y) + ", " + QByteArray::number(v.z); }


struct DragRow {
  const char* name;
  KeyList keys;
  Qt::MouseButton button;
  int axisIndex;
  bool cameraAxes;
  Expectation expectation;
};

class Drags : public ::testing::TestWithParam<DragRow> {};

INSTANTIATE_TEST_SUITE_P(
    Constraints, Drags,
    ::testing::Values(
        DragRow{"TranslateWorldFree", KeyList{}, Qt::RightButton, 0, false, Moves},
        DragRow{"TranslateWorldAxisX", KeyList{Qt::Key_T, Qt::Key_T}, Qt::RightButton, 0, false, Along},
        DragRow{"TranslateWorldAxisY", KeyList{Qt::Key_T, Qt::Key_T, Qt::Key_G}, Qt::RightButton, 1, false, Along},
        DragRow{"TranslateWorldAxisZ", KeyList{Qt::Key_T, Qt::Key_T, Qt::Key_G, Qt::Key_G}, Qt::RightButton, 2, false, Along},
        DragRow{"TranslateWorldPlaneY", KeyList{Qt::Key_T, Qt::Key_G}, Qt::RightButton, 1, false, Within},
        DragRow{"TranslateWorldPlaneZ", KeyList{Qt::Key_T, Qt::Key_G, Qt::Key_G}, Qt::RightButton, 2, false, Within},
        DragRow{"TranslateWorldForbidden", KeyList{Qt::Key_T, Qt::Key_T, Qt::Key_T}, Qt::RightButton, 0, false, Still},
        DragRow{"ZoomWorldAxisX", KeyList{Qt::Key_T, Qt::Key_T}, Qt::MiddleButton, 0, false, Along},
        DragRow{"ZoomWorldForbidden", KeyList{Qt::Key_T, Qt::Key_T, Qt::Key_T}, Qt::MiddleButton, 0, false, Still},
        DragRow{"TranslateCameraAxisX", KeyList{Qt::Key_Space, Qt::Key_T, Qt::Key_T}, Qt::RightButton, 0, true, Along},
        DragRow{"TranslateCameraAxisY", KeyList{Qt::Key_Space, Qt::Key_T, Qt::Key_T, Qt::Key_G}, Qt::RightButton, 1, true, Along},
        // A drag translates within the screen plane, which has no part along the camera's Z.
        DragRow{"TranslateCameraAxisZ", KeyList{Qt::Key_Space, Qt::Key_T, Qt::Key_T, Qt::Key_G, Qt::Key_G}, Qt::RightButton, 2, true, Still},
        DragRow{"TranslateCameraPlaneX", KeyList{Qt::Key_Space, Qt::Key_T}, Qt::RightButton, 0, true, Within},
        DragRow{"TranslateCameraForbidden", KeyList{Qt::Key_Space, Qt::Key_T, Qt::Key_T, Qt::Key_T}, Qt::RightButton, 0, true, Still},
        DragRow{"RotateWorldFree", KeyList{}, Qt::LeftButton, 0, false, Moves},
        DragRow{"RotateWorldAxisX", KeyList{Qt::Key_R}, Qt::LeftButton, 0, false, Along},
        DragRow{"RotateWorldAxisY", KeyList{Qt::Key_R, Qt::Key_D}, Qt::LeftButton, 1, false, Along},
        DragRow{"RotateWorldAxisZ", KeyList{Qt::Key_R, Qt::Key_D, Qt::Key_D}, Qt::LeftButton, 2, false, Along},
        DragRow{"RotateWorldForbidden", KeyList{Qt::Key_R, Qt::Key_R}, Qt::LeftButton, 0, false, Still},
        DragRow{"RotateCameraAxisX", KeyList{Qt::Key_Space, Qt::Key_R}, Qt::LeftButton, 0, true, Along},
        DragRow{"RotateCameraAxisY", KeyList{Qt::Key_Space, Qt::Key_R, Qt::Key_D}, Qt::LeftButton, 1, true, Along},
        DragRow{"RotateCameraForbidden", KeyList{Qt::Key_Space, Qt::Key_R, Qt::Key_R}, Qt::LeftButton, 0, true, Still},
        // The turntable (N) keeps to the constraint as the trackball does.
        DragRow{"TurntableWorldAxisY", KeyList{Qt::Key_R, Qt::Key_D, Qt::Key_N}, Qt::LeftButton, 1, false, Along},
        DragRow{"TurntableWorldForbidden", KeyList{Qt::Key_R, Qt::Key_R, Qt::Key_N}, Qt::LeftButton, 0, false, Still},
        DragRow{"TurntableCameraForbidden", KeyList{Qt::Key_Space, Qt::Key_R, Qt::Key_R, Qt::Key_N}, Qt::LeftButton, 0, true, Still}),
    [](const ::testing::TestParamInfo<DragRow>& info) { return std::string(info.param.name); });

TEST_P(Drags, DragKeepsToTheConstraint) {
  const auto& [name, keys, button, axisIndex, cameraAxes, expectation] = GetParam();
  ViewerSession session;
  ondrel::Camera* camera = session.viewer().camera();

  // A free turn first, so that no world axis lies along a camera axis.
  session.drag(Qt::LeftButton, {300, 200}, {370, 140});
  for (const int key : keys) session.pressKey(key);

  const Pose before{camera->position(), camera->orientation()};
  const Vec along = cameraAxes ? camera->frame()->inverseTransformOf(axis(axisIndex)) : axis(axisIndex);
  const Vec centre = camera->sceneCenter();

  session.drag(button, {250, 150}, {400, 300});

  const Vec moved = camera->position() - before.position;
  const Quaternion turn = camera->orientation() * before.orientation.inverse();
  const QByteArray report = "moved by " + describe(moved) + ", turned by " + QByteArray::number(turn.angle()) +
                            " about " + describe(turn.axis()) + "; axis " + describe(along);

  if (expectation == Still) {
    EXPECT_TRUE(moved.norm() < 1e-5f) << report.toStdString();
    EXPECT_TRUE(sameRotation(camera->orientation(), before.orientation)) << report.toStdString();
    return;
  }

  if (button == Qt::LeftButton) {
    EXPECT_TRUE(turn.angle() > 0.05) << report.toStdString();
    if (expectation == Along) {
      EXPECT_TRUE((turn.axis() ^ along).norm() < 1e-3f) << report.toStdString();
      // Turning about an axis through the centre keeps the height along it and the distance.
      EXPECT_TRUE(std::fabs((camera->position() - centre) * along - (before.position - centre) * along) < 1e-4f) << report.toStdString();
      EXPECT_TRUE(std::fabs((camera->position() - centre).norm() - (before.position - centre).norm()) < 1e-4f) << report.toStdString();
    }
    return;
  }

  // Translations and zooms never turn the camera.
  EXPECT_TRUE(sameRotation(camera->orientation(), before.orientation)) << report.toStdString();
  EXPECT_TRUE(moved.norm() > 0.05f) << report.toStdString();
  if (expectation == Along) {
    EXPECT_TRUE((moved ^ along).norm() < 1e-4f * std::max(1.0f, moved.norm())) << report.toStdString();
  }
  if (expectation == Within) {
    EXPECT_TRUE(std::fabs(moved * along) < 1e-4f) << report.toStdString();
  }
}

// Rotation AXIS on world Y with the camera upright, so Y is the camera's up: a drag across
// turns about Y as a free drag would, one up the window (about the right vector) not at all,
// and one a pixel off the vertical only a little, not a sudden large turn either way.
struct AxisTurn {
  const char* name;
  QPoint to;
  double least, most;  // angles in radians about world Y, signed
  bool asFree;         // the same angle as without the constraint
};

class AxisTurns : public ::testing::TestWithParam<AxisTurn> {};

INSTANTIATE_TEST_SUITE_P(
    Drags, AxisTurns,
    ::testing::Values(AxisTurn{"AcrossExact", QPoint(400, 200), -10.0, 10.0, true},
                      AxisTurn{"UpNone", QPoint(300, 100), -1e-5, 1e-5, false},
                      AxisTurn{"APixelRightOfUpALittle", QPoint(301, 100), -0.035, 0.035, false},
                      AxisTurn{"APixelLeftOfUpALittle", QPoint(299, 100), -0.035, 0.035, false}),
    [](const ::testing::TestParamInfo<AxisTurn>& info) { return std::string(info.param.name); });

TEST_P(AxisTurns, AxisRotationKeepsTheDragsTurnAboutTheAxis) {
  const auto& [name, to, least, most, asFree] = GetParam();
  const QPoint from(300, 200);
  auto turnAboutY = [](const Quaternion& before, const Quaternion& after) {
    const Quaternion turn = after * before.inverse();
    const Vec y(0, 1, 0);
    return 2.0 * std::atan2(turn.x() * y.x + turn.y() * y.y + turn.z() * y.z, turn.w());
  };

  double free = 0.0;
  {
    ViewerSession session;
    const Quaternion before = session.viewer().camera()->orientation();
    session.drag(Qt::LeftButton, from, to);
    free = turnAboutY(before, session.viewer().camera()->orientation());
  }
  ViewerSession session;
  for (const int key : {Qt::Key_R, Qt::Key_D}) session.pressKey(key);
  EXPECT_EQ(session.constraint()->rotationConstraintType(), ondrel::AxisPlaneConstraint::AXIS);
  EXPECT_EQ(session.constraint()->rotationConstraintDirection(), Vec(0, 1, 0));
  const Quaternion before = session.viewer().camera()->orientation();
  session.drag(Qt::LeftButton, from, to);
  const Quaternion after = session.viewer().camera()->orientation();
  const double turned = turnAboutY(before, after);

  EXPECT_TRUE(turned >= least && turned <= most) << (QByteArray::number(turned)).toStdString();
  // Only about Y: the rest of the turn is gone.
  EXPECT_TRUE(sameRotation(after, Quaternion(Vec(0, 1, 0), turned) * before));
  if (asFree) {
    EXPECT_TRUE(std::fabs(free) > 0.3) << (QByteArray::number(free)).toStdString();
    EXPECT_TRUE(std::fabs(turned - free) < 1e-4) << (QByteArray::number(turned) + " against " + QByteArray::number(free)).toStdString();
  }
}

}  // namespace
