// How WorldConstraint and LocalConstraint filter a frame's translations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ConstraintFixtures.h"
#include "GeometryAssertions.h"
#include "ondrel/Frame.h"
#include "ondrel/LocalConstraint.h"
#include "ondrel/WorldConstraint.h"

using ondrel::AxisPlaneConstraint;
using ondrel::Frame;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// One table row. Its constraint is built from the reference, type and direction, installed on
// turnedFrame, and then the frame is moved by (1, 2, 3).
struct TranslationCase {
  const char* name;
  Reference reference;
  AxisPlaneConstraint::Type type;
  Vec direction;
  Vec expected;  // what remains of the motion (1, 2, 3)
};

// WorldAxisOblique projects (1, 2, 3) on (1, 1, 0)/sqrt 2: the dot product is 3/sqrt 2, which
// gives (1.5, 1.5, 0). WorldPlaneOblique subtracts that vector, leaving (-0.5, 0.5, 3). Local rows
// read the direction through the quarter turn, so local X is world -Z and keeps (0, 0, 3). A zero
// direction lets AXIS and PLANE pass the motion whole, while FORBIDDEN stops it regardless.
const TranslationCase translationCases[] = {
    {"WorldFreePasses", Reference::World, AxisPlaneConstraint::FREE, {1, 0, 0}, {1, 2, 3}},
    {"WorldAxisKeepsComponentAlongX", Reference::World, AxisPlaneConstraint::AXIS, {2, 0, 0}, {1, 0, 0}},
    {"WorldAxisAlongMinusZ", Reference::World, AxisPlaneConstraint::AXIS, {0, 0, -1}, {0, 0, 3}},
    {"WorldAxisOblique", Reference::World, AxisPlaneConstraint::AXIS, {1, 1, 0}, {1.5f, 1.5f, 0}},
    {"WorldPlaneRemovesNormalComponent", Reference::World, AxisPlaneConstraint::PLANE, {0, 3, 0}, {1, 0, 3}},
    {"WorldPlaneOblique", Reference::World, AxisPlaneConstraint::PLANE, {1, 1, 0}, {-0.5f, 0.5f, 3}},
    {"WorldForbiddenStops", Reference::World, AxisPlaneConstraint::FORBIDDEN, {1, 0, 0}, {0, 0, 0}},
    {"WorldForbiddenStopsWithoutDirection", Reference::World, AxisPlaneConstraint::FORBIDDEN, {0, 0, 0}, {0, 0, 0}},
    {"WorldAxisWithoutDirectionPasses", Reference::World, AxisPlaneConstraint::AXIS, {0, 0, 0}, {1, 2, 3}},
    {"WorldPlaneWithoutDirectionPasses", Reference::World, AxisPlaneConstraint::PLANE, {0, 0, 0}, {1, 2, 3}},
    {"LocalFreePasses", Reference::Local, AxisPlaneConstraint::FREE, {1, 0, 0}, {1, 2, 3}},
    {"LocalAxisXIsWorldMinusZ", Reference::Local, AxisPlaneConstraint::AXIS, {1, 0, 0}, {0, 0, 3}},
    {"LocalAxisZIsWorldX", Reference::Local, AxisPlaneConstraint::AXIS, {0, 0, 5}, {1, 0, 0}},
    {"LocalAxisYStaysY", Reference::Local, AxisPlaneConstraint::AXIS, {0, 1, 0}, {0, 2, 0}},
    {"LocalPlaneXIsWorldPlaneZ", Reference::Local, AxisPlaneConstraint::PLANE, {1, 0, 0}, {1, 2, 0}},
    {"LocalForbiddenStops", Reference::Local, AxisPlaneConstraint::FORBIDDEN, {0, 1, 0}, {0, 0, 0}},
    {"LocalAxisWithoutDirectionPasses", Reference::Local, AxisPlaneConstraint::AXIS, {0, 0, 0}, {1, 2, 3}},
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.name; }

class TranslationConstraint : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(TranslationConstraint, MovesTheFrameByWhatTheTypeLets) {
  const TranslationCase& c = GetParam();
  // The unique_ptr owns the constraint for the whole test. The frame is given only the raw pointer
  // from get().
  const auto constraint = makeConstraint(c.reference);
  constraint->setTranslationConstraintType(c.type);
  constraint->setTranslationConstraintDirection(c.direction);
  Frame frame = turnedFrame();
  // The frame starts at (1, 2, 3), so the check compares the change in position, not the position
  // itself.
  const Vec start = frame.position();
  frame.setConstraint(constraint.get());

  frame.translate(Vec(1, 2, 3));

  EXPECT_TRUE(vecNear(frame.position() - start, c.expected));
}

// Translation settings must not touch rotations. The turn is composed on the right of the
// orientation, so it is taken in the frame's own coordinates.
TEST_P(TranslationConstraint, LeavesRotationsAlone) {
  const TranslationCase& c = GetParam();
  const auto constraint = makeConstraint(c.reference);
  constraint->setTranslationConstraintType(c.type);
  constraint->setTranslationConstraintDirection(c.direction);
  Frame frame = turnedFrame();
  const Quaternion turn(Vec(1, 1, 0), 0.6);
  const Quaternion expected = frame.orientation() * turn;
  frame.setConstraint(constraint.get());

  frame.rotate(turn);

  EXPECT_TRUE(sameRotation(frame.orientation(), expected));
}

// The name generator uses each row's name, so a failing case is reported by that name.
INSTANTIATE_TEST_SUITE_P(Table, TranslationConstraint, ::testing::ValuesIn(translationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both kinds are checked in one loop. After the getters are read, a translation and a rotation
// must both pass through untouched.
TEST(ConstraintDefaults, NewConstraintsAreFreeWithZeroDirections) {
  for (const Reference reference : {Reference::World, Reference::Local}) {
    const auto constraint = makeConstraint(reference);
    EXPECT_EQ(constraint->translationConstraintType(), AxisPlaneConstraint::FREE);
    EXPECT_EQ(constraint->rotationConstraintType(), AxisPlaneConstraint::FREE);
    EXPECT_EQ(constraint->translationConstraintDirection(), Vec(0, 0, 0));
    EXPECT_EQ(constraint->rotationConstraintDirection(), Vec(0, 0, 0));

    Frame frame = turnedFrame();
    const Vec start = frame.position();
    const Quaternion turn(Vec(0, 0, 1), 0.4);
    const Quaternion expected = frame.orientation() * turn;
    frame.setConstraint(constraint.get());
    frame.translate(Vec(1, -2, 0.5f));
    frame.rotate(turn);
    EXPECT_TRUE(vecNear(frame.position() - start, {1, -2, 0.5f}));
    EXPECT_TRUE(sameRotation(frame.orientation(), expected));
  }
}

// Each type is set on both kinds and read back in the same iteration, so a setter that changed or
// dropped a value would show at once.
TEST(ConstraintSetters, StoreEveryTypeAsGiven) {
  // PLANE is kept for rotations too: a program may set it and read it back.
  ondrel::WorldConstraint constraint;
  for (const auto type : {AxisPlaneConstraint::PLANE, AxisPlaneConstraint::AXIS, AxisPlaneConstraint::FORBIDDEN,
                          AxisPlaneConstraint::FREE}) {
    constraint.setTranslationConstraintType(type);
    constraint.setRotationConstraintType(type);
    EXPECT_EQ(constraint.translationConstraintType(), type);
    EXPECT_EQ(constraint.rotationConstraintType(), type);
  }
}

// Only the sense is checked, through unit(), so a stored direction may or may not keep its length.
TEST(ConstraintSetters, DirectionsKeepTheirWay) {
  ondrel::LocalConstraint constraint;
  constraint.setTranslationConstraintDirection({0, 0, 4});
  constraint.setRotationConstraintDirection({-2, 0, 0});
  const Vec translation = constraint.translationConstraintDirection();
  const Vec rotation = constraint.rotationConstraintDirection();
  EXPECT_TRUE(vecNear(translation.unit(), {0, 0, 1}));
  EXPECT_TRUE(vecNear(rotation.unit(), {-1, 0, 0}));
}

// Passing nullptr detaches the constraint. The same translate that was stopped before then moves
// the frame the full (1, 0, 0).
TEST(ConstraintInstall, RemovingTheConstraintFreesTheFrame) {
  ondrel::WorldConstraint constraint;
  constraint.setTranslationConstraintType(AxisPlaneConstraint::FORBIDDEN);
  Frame frame;
  frame.setConstraint(&constraint);
  frame.translate(Vec(1, 0, 0));
  EXPECT_TRUE(vecNear(frame.position(), {0, 0, 0}));
  frame.setConstraint(nullptr);
  frame.translate(Vec(1, 0, 0));
  EXPECT_TRUE(vecNear(frame.position(), {1, 0, 0}));
}

}  // namespace
