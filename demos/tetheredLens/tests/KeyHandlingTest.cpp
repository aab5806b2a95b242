// tetheredLens's keys, sent as real key events: the type and direction cycles, the reference
// switch, and the rewrite of both directions and the redraw after every key.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ViewerSession.h"
#include "ondrel/LocalConstraint.h"
#include "ondrel/WorldConstraint.h"

using ondrel::AxisPlaneConstraint;
using ondrel::Vec;
using Type = AxisPlaneConstraint::Type;
using TypeList = QVector<int>;

namespace {


// Before any key the session's constraint is a WorldConstraint with both types FREE and both
// directions zero vectors. The zero directions last only until the first key, because EveryKey
// shows that every key rewrites both directions from their axis indexes.
TEST(Keys, InitSetsTheWorldConstraintAndLeavesItsDefaults) {
  ViewerSession session;
  auto* world = dynamic_cast<ondrel::WorldConstraint*>(session.constraint());
  ASSERT_TRUE(world);
  EXPECT_EQ(world->translationConstraintType(), AxisPlaneConstraint::FREE);
  EXPECT_EQ(world->rotationConstraintType(), AxisPlaneConstraint::FREE);
  EXPECT_TRUE(world->translationConstraintDirection() == Vec(0, 0, 0));
  EXPECT_TRUE(world->rotationConstraintDirection() == Vec(0, 0, 0));
  EXPECT_TRUE(session.viewer().axisIsDrawn());
}

// The translation types after the first through fifth press of T, starting from FREE: PLANE, AXIS,
// FORBIDDEN, FREE, then PLANE again. Five presses therefore cover one full cycle plus the wrap.
const TypeList translationCycle{AxisPlaneConstraint::PLANE, AxisPlaneConstraint::AXIS, AxisPlaneConstraint::FORBIDDEN,
                                AxisPlaneConstraint::FREE, AxisPlaneConstraint::PLANE};
// Rotation skips PLANE: the presses give AXIS, FORBIDDEN and FREE, and the fourth wraps back to
// AXIS.
const TypeList rotationCycle{AxisPlaneConstraint::AXIS, AxisPlaneConstraint::FORBIDDEN, AxisPlaneConstraint::FREE,
                             AxisPlaneConstraint::AXIS};

// One row per key and modifier pair. The Shift and Ctrl rows check that the modifier does not
// change which cycle the key drives.
struct TypeKey {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  bool translation;   // which type the key changes
  TypeList expected;  // the type after each press
};

class TypeKeys : public ::testing::TestWithParam<TypeKey> {};

// Presses the key expected.size() times on one session. After each press it checks three things:
// the constraint pointer is unchanged, so the type changes in place and no new object is made; the
// driven type equals that press's cycle entry; and the other type is still FREE.
TEST_P(TypeKeys, TypeKeysCycle) {
  const auto& [name, key, modifiers, translation, expected] = GetParam();
  ViewerSession session;
  AxisPlaneConstraint* constraint = session.constraint();

  for (int press = 0; press < expected.size(); ++press) {
    session.pressKey(key, modifiers);
    EXPECT_EQ(session.constraint(), constraint);
    const Type changed = translation ? constraint->translationConstraintType() : constraint->rotationConstraintType();
    const Type untouched = translation ? constraint->rotationConstraintType() : constraint->translationConstraintType();
    // expected holds ints, so the enum is cast before comparing. The press index is streamed so a
    // failure names the press where the cycle went astray.
    EXPECT_EQ(int(changed), expected[press]) << "press " << press;
    EXPECT_EQ(untouched, AxisPlaneConstraint::FREE);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypeKeys,
    ::testing::Values(TypeKey{"T", Qt::Key_T, Qt::NoModifier, true, translationCycle},
                      TypeKey{"ShiftT", Qt::Key_T, Qt::ShiftModifier, true, translationCycle},
                      TypeKey{"CtrlT", Qt::Key_T, Qt::ControlModifier, true, translationCycle},
                      TypeKey{"R", Qt::Key_R, Qt::NoModifier, false, rotationCycle},
                      TypeKey{"ShiftR", Qt::Key_R, Qt::ShiftModifier, false, rotationCycle}),
    [](const ::testing::TestParamInfo<TypeKey>& info) { return std::string(info.param.name); });

// PLANE is never reached by R from FREE. When it is set directly, the next R still lands on FREE
// rather than on another type.
TEST(Keys, RotationPlaneBecomesFree) {
  ViewerSession session;
  session.constraint()->setRotationConstraintType(AxisPlaneConstraint::PLANE);
  session.pressKey(Qt::Key_R);
  EXPECT_EQ(session.constraint()->rotationConstraintType(), AxisPlaneConstraint::FREE);
}

// G drives the translation direction and D the rotation direction. Each is listed with and without
// Shift.
struct DirectionKey {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  bool translation;  // which direction the key changes
};

class DirectionKeys : public ::testing::TestWithParam<DirectionKey> {};

INSTANTIATE_TEST_SUITE_P(Keys, DirectionKeys,
                         ::testing::Values(DirectionKey{"G", Qt::Key_G, Qt::NoModifier, true},
                                           DirectionKey{"ShiftG", Qt::Key_G, Qt::ShiftModifier, true},
                                           DirectionKey{"D", Qt::Key_D, Qt::NoModifier, false},
                                           DirectionKey{"ShiftD", Qt::Key_D, Qt::ShiftModifier, false}),
                         [](const ::testing::TestParamInfo<DirectionKey>& info) { return std::string(info.param.name); });

// Each press advances the axis index by one modulo 3, starting from 0. Four presses therefore give
// 1, 2, 0, 1 (Y, Z, X, Y). The other direction is rewritten as axis(0) on every press.
TEST_P(DirectionKeys, DirectionKeysCycle) {
  const auto& [name, key, modifiers, translation] = GetParam();
  ViewerSession session;
  // Recorded so the last check can show that the library's own binding for G did not fire.
  const bool gridBefore = session.viewer().gridIsDrawn();

  // Y, Z, then X again, and on.
  const int expectedAxes[] = {1, 2, 0, 1};
  for (const int expectedAxis : expectedAxes) {
    session.pressKey(key, modifiers);
    const AxisPlaneConstraint* constraint = session.constraint();
    const Vec changed = translation ? constraint->translationConstraintDirection() : constraint->rotationConstraintDirection();
    const Vec untouched = translation ? constraint->rotationConstraintDirection() : constraint->translationConstraintDirection();
    EXPECT_TRUE(changed == axis(expectedAxis));
    EXPECT_TRUE(untouched == axis(0));
  }
  // The library binds G to the grid; the demo's G never reaches it.
  EXPECT_EQ(session.viewer().gridIsDrawn(), gridBefore);
}

// setupKeys drive the world constraint into a state. The four ints are the types and axis indexes
// expected after the two Space presses.
struct SpaceTwice {
  const char* name;
  TypeList setupKeys;  // pressed before the two Spaces
  int translationType, rotationType, translationAxis, rotationAxis;
};

class SpacesTwice : public ::testing::TestWithParam<SpaceTwice> {};

// PlaneAxisYZ: T gives translation PLANE, R gives rotation AXIS, G moves translation to axis 1,
// and D, D move rotation to axis 2. ForbiddenForbiddenZX: three T and two R reach FORBIDDEN for
// both, G, G give translation axis 2, and rotation stays at axis 0.
INSTANTIATE_TEST_SUITE_P(
    Setups, SpacesTwice,
    ::testing::Values(SpaceTwice{"Defaults", TypeList{}, AxisPlaneConstraint::FREE, AxisPlaneConstraint::FREE, 0, 0},
                      SpaceTwice{"PlaneAxisYZ", TypeList{Qt::Key_T, Qt::Key_R, Qt::Key_G, Qt::Key_D, Qt::Key_D},
                                 AxisPlaneConstraint::PLANE, AxisPlaneConstraint::AXIS, 1, 2},
                      SpaceTwice{"ForbiddenForbiddenZX",
                                 TypeList{Qt::Key_T, Qt::Key_T, Qt::Key_T, Qt::Key_R, Qt::Key_R, Qt::Key_G, Qt::Key_G},
                                 AxisPlaneConstraint::FORBIDDEN, AxisPlaneConstraint::FORBIDDEN, 2, 0}),
    [](const ::testing::TestParamInfo<SpaceTwice>& info) { return std::string(info.param.name); });

// The first Space swaps in a LocalConstraint and copies the world state into it. The second Space
// restores the same world object and copies the camera state back. The setup survives only because
// both copies carry every type and direction.
TEST_P(SpacesTwice, SpaceTwiceRestoresTheWorldConstraint) {
  const auto& [name, setupKeys, translationType, rotationType, translationAxis, rotationAxis] = GetParam();
  ViewerSession session;
  AxisPlaneConstraint* world = session.constraint();
  for (const int key : setupKeys) session.pressKey(key);

  session.pressKey(Qt::Key_Space);
  EXPECT_TRUE(dynamic_cast<ondrel::LocalConstraint*>(session.constraint()));
  session.pressKey(Qt::Key_Space);

  EXPECT_EQ(session.constraint(), world);
  EXPECT_EQ(int(world->translationConstraintType()), translationType);
  EXPECT_EQ(int(world->rotationConstraintType()), rotationType);
  EXPECT_TRUE(world->translationConstraintDirection() == axis(translationAxis));
  EXPECT_TRUE(world->rotationConstraintDirection() == axis(rotationAxis));
}

// T, T gives translation AXIS, R gives rotation AXIS, and G gives translation axis 1. Space must
// hand all four values to the camera constraint.
TEST(Keys, SpaceCopiesTypesAndDirectionsToTheCameraConstraint) {
  ViewerSession session;
  AxisPlaneConstraint* world = session.constraint();
  for (const int key : {Qt::Key_T, Qt::Key_T, Qt::Key_R, Qt::Key_G}) session.pressKey(key);

  session.pressKey(Qt::Key_Space);
  AxisPlaneConstraint* camera = session.constraint();
  ASSERT_TRUE(dynamic_cast<ondrel::LocalConstraint*>(camera));
  EXPECT_EQ(camera->translationConstraintType(), AxisPlaneConstraint::AXIS);
  EXPECT_EQ(camera->rotationConstraintType(), AxisPlaneConstraint::AXIS);
  EXPECT_TRUE(camera->translationConstraintDirection() == axis(1));
  EXPECT_TRUE(camera->rotationConstraintDirection() == axis(0));

  // Keys now change the camera constraint only; the world one keeps what it had.
  session.pressKey(Qt::Key_T);
  // On the camera constraint, T steps AXIS to FORBIDDEN and D moves rotation from axis 0 to 1. The
  // world pointer still holds its earlier values.
  session.pressKey(Qt::Key_D);
  EXPECT_EQ(camera->translationConstraintType(), AxisPlaneConstraint::FORBIDDEN);
  EXPECT_TRUE(camera->rotationConstraintDirection() == axis(1));
  EXPECT_EQ(world->translationConstraintType(), AxisPlaneConstraint::AXIS);
  EXPECT_TRUE(world->rotationConstraintDirection() == axis(0));

  // Back to the world constraint, which takes over the camera constraint's state.
  session.pressKey(Qt::Key_Space);
  // The world constraint now holds the camera's FORBIDDEN and rotation axis 1, and keeps
  // translation axis 1, which both constraints shared.
  EXPECT_EQ(session.constraint(), world);
  EXPECT_EQ(world->translationConstraintType(), AxisPlaneConstraint::FORBIDDEN);
  EXPECT_EQ(world->rotationConstraintType(), AxisPlaneConstraint::AXIS);
  EXPECT_TRUE(world->translationConstraintDirection() == axis(1));
  EXPECT_TRUE(world->rotationConstraintDirection() == axis(1));
}

// Axis indexes expected after one press on a fresh session. Only G and D advance an index. Space,
// T, R, the library's A, an unbound X and a lone Shift all leave both indexes at 0.
struct AnyKey {
  const char* name;
  int key;
  int translationAxis, rotationAxis;  // the axes after the key
};

class EveryKey : public ::testing::TestWithParam<AnyKey> {};

INSTANTIATE_TEST_SUITE_P(Keys, EveryKey,
                         ::testing::Values(AnyKey{"G", Qt::Key_G, 1, 0}, AnyKey{"D", Qt::Key_D, 0, 1},
                                           AnyKey{"Space", Qt::Key_Space, 0, 0}, AnyKey{"T", Qt::Key_T, 0, 0},
                                           AnyKey{"R", Qt::Key_R, 0, 0}, AnyKey{"A_LibraryAxis", Qt::Key_A, 0, 0},
                                           AnyKey{"X_BoundToNothing", Qt::Key_X, 0, 0},
                                           AnyKey{"Shift_AModifierAlone", Qt::Key_Shift, 0, 0}),
                         [](const ::testing::TestParamInfo<AnyKey>& info) { return std::string(info.param.name); });

TEST_P(EveryKey, EveryKeyRewritesBothDirectionsAndRedraws) {
  const auto& [name, key, translationAxis, rotationAxis] = GetParam();
  ViewerSession session;
  // Directions that no axis index gives, so only a rewrite brings the axes back.
  session.constraint()->setTranslationConstraintDirection({3, -4, 0});
  session.constraint()->setRotationConstraintDirection({0, -1, 1});
  // Counts drawFinished emissions caused by the key. At least one is required for every row,
  // including keys the demo does not handle.
  QSignalSpy frames(&session.viewer(), &Ondrel::drawFinished);

  session.pressKey(key);

  EXPECT_TRUE(session.constraint()->translationConstraintDirection() == axis(translationAxis));
  EXPECT_TRUE(session.constraint()->rotationConstraintDirection() == axis(rotationAxis));
  EXPECT_GE(frames.count(), 1);
}

// Keys the demo does not handle are passed on. A hides the axis, A with Shift shows it again, and
// F turns the frame-rate display on.
TEST(Keys, OtherKeysReachTheLibrary) {
  ViewerSession session;
  EXPECT_TRUE(session.viewer().axisIsDrawn());
  session.pressKey(Qt::Key_A);
  EXPECT_TRUE(!session.viewer().axisIsDrawn());
  session.pressKey(Qt::Key_A, Qt::ShiftModifier);
  EXPECT_TRUE(session.viewer().axisIsDrawn());
  session.pressKey(Qt::Key_F);
  EXPECT_TRUE(session.viewer().FPSIsDisplayed());
}

}  // namespace
