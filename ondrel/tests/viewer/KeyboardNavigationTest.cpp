// Driving the camera from the keyboard alone: the arrows turn it about the pivot by fixed
// steps, Ctrl and the arrows move it, + and - zoom, all through the constraint and in the
// navigation style; Ctrl+Z and Ctrl+Shift+Z go back and forth through the poses left behind.
#include <QTest>

#include <cmath>
#include <vector>

#include "ReadyViewerTest.h"
#include "ScriptedViewer.h"
#include "UserInput.h"
#include "ondrel/WorldConstraint.h"

using ondrel::CameraPath;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

constexpr double degree = M_PI / 180.0;

class KeyboardNavigation : public ondrel::testing::ReadyViewerTest<ScriptedViewer> {
protected:
  void SetUp() override {
    ondrel::testing::ReadyViewerTest<ScriptedViewer>::SetUp();
    // From the front, level, so both styles turn about the same axes.
    QTest::keyClick(&viewer, Qt::Key_1);
    waitForTheCamera();
  }
  void waitForTheCamera() {
    QTest::qWait(20);
    for (int waited = 0; viewer.isPlayingPath() && waited < 3000; waited += 10) QTest::qWait(10);
  }
  CameraPath::Pose pose() const { return {viewer.camera()->position(), viewer.camera()->orientation()}; }
  float distanceToPivot() const { return (viewer.camera()->position() - viewer.camera()->pivotPoint()).norm(); }
};

struct TurnKey {
  const char* name;
  bool turntable;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  double degrees;
  Vec worldAxis;  // the axis the camera turns about, in the front view
};

class KeyboardTurns : public KeyboardNavigation, public ::testing::WithParamInterface<TurnKey> {};

// Each press turns the camera by its step about the pivot, which stays where it is on screen.
TEST_P(KeyboardTurns, TurnByTheirStepAboutThePivot) {
  const TurnKey& c = GetParam();
  if (c.turntable) QTest::keyClick(&viewer, Qt::Key_N);
  const Quaternion before = viewer.camera()->orientation();
  const float distance = distanceToPivot();
  QTest::keyClick(&viewer, c.key, c.modifiers);
  const Quaternion turn = viewer.camera()->orientation() * before.inverse();
  EXPECT_NEAR(turn.angle(), c.degrees * degree, 1e-5);
  EXPECT_LT((turn.axis() - c.worldAxis).norm(), 1e-4f) << turn.axis().x << " " << turn.axis().y << " " << turn.axis().z;
  EXPECT_NEAR(distanceToPivot(), distance, 1e-5f);
  const Vec pivot = viewer.camera()->projectedCoordinatesOf(viewer.camera()->pivotPoint());
  EXPECT_NEAR(pivot.x, 300.0f, 0.01f);
  EXPECT_NEAR(pivot.y, 200.0f, 0.01f);
}

// The camera turns the opposite way to the scene: Right carries the front to the right.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardTurns,
    ::testing::Values(TurnKey{"Right", false, Qt::Key_Right, Qt::NoModifier, 15, Vec(0, -1, 0)},
                      TurnKey{"Left", false, Qt::Key_Left, Qt::NoModifier, 15, Vec(0, 1, 0)},
                      TurnKey{"ShiftRight", false, Qt::Key_Right, Qt::ShiftModifier, 3, Vec(0, -1, 0)},
                      TurnKey{"Down", false, Qt::Key_Down, Qt::NoModifier, 15, Vec(-1, 0, 0)},
                      TurnKey{"ShiftUp", false, Qt::Key_Up, Qt::ShiftModifier, 3, Vec(1, 0, 0)},
                      TurnKey{"TurntableRight", true, Qt::Key_Right, Qt::NoModifier, 15, Vec(0, -1, 0)},
                      TurnKey{"TurntableDown", true, Qt::Key_Down, Qt::NoModifier, 15, Vec(-1, 0, 0)}),
    [](const ::testing::TestParamInfo<TurnKey>& p) { return std::string(p.param.name); });

// Ctrl and an arrow move the scene a tenth of the window's height; + and - zoom toward the
// pivot and back again.
TEST_F(KeyboardNavigation, CtrlArrowsMoveAndPlusMinusZoom) {
  QTest::keyClick(&viewer, Qt::Key_Right, Qt::ControlModifier);
  Vec pivot = viewer.camera()->projectedCoordinatesOf(viewer.camera()->pivotPoint());
  EXPECT_NEAR(pivot.x, 340.0f, 0.01f);
  EXPECT_NEAR(pivot.y, 200.0f, 0.01f);
  QTest::keyClick(&viewer, Qt::Key_Up, Qt::ControlModifier);
  pivot = viewer.camera()->projectedCoordinatesOf(viewer.camera()->pivotPoint());
  EXPECT_NEAR(pivot.y, 160.0f, 0.01f);

  const float distance = distanceToPivot();
  QTest::keyClick(&viewer, Qt::Key_Plus);
  EXPECT_LT(distanceToPivot(), 0.9f * distance);
  QTest::keyClick(&viewer, Qt::Key_Minus);
  EXPECT_NEAR(distanceToPivot(), distance, 1e-5f);
}

// With rotation and translation forbidden, no key moves the camera, in either style.
TEST_F(KeyboardNavigation, KeysKeepToTheConstraint) {
  ondrel::WorldConstraint constraint;
  constraint.setRotationConstraintType(ondrel::AxisPlaneConstraint::FORBIDDEN);
  constraint.setTranslationConstraintType(ondrel::AxisPlaneConstraint::FORBIDDEN);
  viewer.camera()->frame()->setConstraint(&constraint);
  const CameraPath::Pose before = pose();
  for (bool turntable : {false, true}) {
    if (turntable) QTest::keyClick(&viewer, Qt::Key_N);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up}) {
      QTest::keyClick(&viewer, key);
      QTest::keyClick(&viewer, key, Qt::ControlModifier);
    }
    QTest::keyClick(&viewer, Qt::Key_Plus);
    EXPECT_TRUE(pose() == before) << (turntable ? "turntable" : "trackball");
  }
  viewer.camera()->frame()->setConstraint(nullptr);
}

// 9 flies to the view from the +x, +y, +z corner, +y up on screen.
TEST_F(KeyboardNavigation, NineShowsTheIsometricView) {
  QTest::keyClick(&viewer, Qt::Key_9);
  waitForTheCamera();
  EXPECT_LT((viewer.camera()->viewDirection() + Vec(1, 1, 1).unit()).norm(), 1e-5f);
  EXPECT_NEAR(viewer.camera()->rightVector().y, 0.0f, 1e-5f);
  EXPECT_GT(viewer.camera()->upVector().y, 0.5f);
}

// Each motion leaves a pose behind: Ctrl+Z goes back through them exactly, the newest first,
// and Ctrl+Shift+Z forward again exactly.
TEST_F(KeyboardNavigation, UndoAndRedoBringBackEachPoseExactly) {
  std::vector<CameraPath::Pose> poses{pose()};
  ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), QPoint(360, 170));
  poses.push_back(pose());
  QTest::keyClick(&viewer, Qt::Key_Right);
  poses.push_back(pose());
  QTest::keyClick(&viewer, Qt::Key_3);
  waitForTheCamera();
  poses.push_back(pose());
  ondrel::testing::dragMouse(&viewer, Qt::RightButton, QPoint(300, 200), QPoint(330, 220));
  poses.push_back(pose());
  QTest::keyClick(&viewer, Qt::Key_Home);
  poses.push_back(pose());

  for (int i = int(poses.size()) - 2; i >= 0; --i) {
    QTest::keyClick(&viewer, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(pose() == poses[i]) << "undo to pose " << i;
  }
  QTest::keyClick(&viewer, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(pose() == poses[0]) << "nothing before the first";
  EXPECT_FALSE(viewer.message().isEmpty());
  for (size_t i = 1; i < poses.size(); ++i) {
    QTest::keyClick(&viewer, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(pose() == poses[i]) << "redo to pose " << i;
  }
  // A motion after an undo drops what was undone.
  QTest::keyClick(&viewer, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&viewer, Qt::Key_Left);
  const CameraPath::Pose turned = pose();
  QTest::keyClick(&viewer, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(pose() == turned);
}

// Only the last poses are kept.
TEST(ViewHistory, KeepsTheLastFifty) {
  ondrel::ViewHistory history;
  for (int i = 0; i < 60; ++i) history.record({Vec(float(i), 0, 0), Quaternion()});
  EXPECT_EQ(history.size(), ondrel::ViewHistory::capacity);
  int back = 0;
  std::optional<CameraPath::Pose> pose;
  while (const auto earlier = history.undo()) {
    pose = earlier;
    ++back;
  }
  EXPECT_EQ(back, ondrel::ViewHistory::capacity - 1);
  ASSERT_TRUE(pose);
  EXPECT_EQ(pose->position, Vec(10, 0, 0));
}

}  // namespace
