// How WorldConstraint and LocalConstraint filter a frame's rotations, which frames take in
// their own coordinates.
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

struct RotationCase {
  const char* name;
  Reference reference;
  AxisPlaneConstraint::Type type;
  Vec direction;
  Vec turnAxis;  // in the frame's coordinates
  double turnAngle;
  Vec keptAxis;  // the rotation left, in the frame's coordinates; zero for none
  double keptAngle;
};

const RotationCase rotationCases[] = {
    {"WorldFreePasses", Reference::World, AxisPlaneConstraint::FREE, {1, 0, 0}, {1, 1, 0}, 0.6, {1, 1, 0}, 0.6},
    {"WorldPlaneMeansNothingAndPasses", Reference::World, AxisPlaneConstraint::PLANE, {1, 0, 0}, {1, 1, 0}, 0.6, {1, 1, 0}, 0.6},
    {"WorldForbiddenStops", Reference::World, AxisPlaneConstraint::FORBIDDEN, {1, 0, 0}, {1, 1, 0}, 0.6, {0, 0, 0}, 0},
    // AXIS keeps the twist of the turn about the direction: 2 atan2(v.d, w) for the turn's unit
    // quaternion (v, w). A turn of 0.6 about an axis 45 degrees off the direction keeps
    // 2 atan2(sin 0.3 / sqrt 2, cos 0.3) = 0.430684.
    // World -Z is the frame's X.
    {"WorldAxisMinusZIsLocalX", Reference::World, AxisPlaneConstraint::AXIS, {0, 0, -1}, {1, 1, 0}, 0.6, {1, 0, 0}, 0.430684},
    {"WorldAxisXIsLocalZ", Reference::World, AxisPlaneConstraint::AXIS, {3, 0, 0}, {0, 1, 1}, 0.6, {0, 0, 1}, 0.430684},
    // 2 atan2(-sin 0.3 / sqrt 1.25, cos 0.3) = -0.539853: the same sense as the turn's.
    {"WorldAxisKeepsTheTurnsSense", Reference::World, AxisPlaneConstraint::AXIS, {1, 0, 0}, {0, 0.5f, -1}, 0.6, {0, 0, -1}, 0.539853},
    {"WorldAxisPerpendicularTurnStops", Reference::World, AxisPlaneConstraint::AXIS, {1, 0, 0}, {1, 0, 0}, 0.6, {0, 0, 0}, 0},
    {"WorldAxisTurnAboutTheDirectionIsExact", Reference::World, AxisPlaneConstraint::AXIS, {0, 1, 0}, {0, 1, 0}, 4.0, {0, 1, 0}, 4.0},
    {"WorldAxisTurnAgainstTheDirectionIsExact", Reference::World, AxisPlaneConstraint::AXIS, {0, 1, 0}, {0, -1, 0}, 2.5, {0, -1, 0}, 2.5},
    // A turn just off the perpendicular keeps a sliver, not its whole angle:
    // 2 atan2(0.01 sin 0.3 / |(1, 0.01, 0)|, cos 0.3) = 0.00618640.
    {"WorldAxisNearlyPerpendicularTurnKeepsALittle", Reference::World, AxisPlaneConstraint::AXIS, {0, 1, 0}, {1, 0.01f, 0}, 0.6, {0, 1, 0}, 0.0061864},
    {"WorldAxisNearlyPerpendicularOtherSideKeepsALittleBack", Reference::World, AxisPlaneConstraint::AXIS, {0, 1, 0}, {1, -0.01f, 0}, 0.6, {0, -1, 0}, 0.0061864},
    {"WorldAxisWithoutDirectionPasses", Reference::World, AxisPlaneConstraint::AXIS, {0, 0, 0}, {1, 1, 0}, 0.6, {1, 1, 0}, 0.6},
    {"LocalFreePasses", Reference::Local, AxisPlaneConstraint::FREE, {1, 0, 0}, {0, 1, 1}, 0.6, {0, 1, 1}, 0.6},
    {"LocalPlaneMeansNothingAndPasses", Reference::Local, AxisPlaneConstraint::PLANE, {0, 1, 0}, {0, 1, 1}, 0.6, {0, 1, 1}, 0.6},
    {"LocalForbiddenStops", Reference::Local, AxisPlaneConstraint::FORBIDDEN, {0, 1, 0}, {0, 1, 1}, 0.6, {0, 0, 0}, 0},
    {"LocalAxisX", Reference::Local, AxisPlaneConstraint::AXIS, {1, 0, 0}, {1, 1, 0}, 0.6, {1, 0, 0}, 0.430684},
    // The same direction read in world coordinates would let this turn through whole.
    {"LocalAxisXStopsTurnAboutLocalZ", Reference::Local, AxisPlaneConstraint::AXIS, {1, 0, 0}, {0, 0, 1}, 0.6, {0, 0, 0}, 0},
    {"LocalAxisWithoutDirectionPasses", Reference::Local, AxisPlaneConstraint::AXIS, {0, 0, 0}, {0, 1, 1}, 0.6, {0, 1, 1}, 0.6},
};

// Failures name the row rather than dumping its bytes.
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class RotationConstraint : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationConstraint, TurnsTheFrameByWhatTheTypeLets) {
  const RotationCase& c = GetParam();
  const auto constraint = makeConstraint(c.reference);
  constraint->setRotationConstraintType(c.type);
  constraint->setRotationConstraintDirection(c.direction);
  Frame frame = turnedFrame();
  const Quaternion start = frame.orientation();
  frame.setConstraint(constraint.get());

  frame.rotate(Quaternion(c.turnAxis, c.turnAngle));

  EXPECT_TRUE(sameRotation(frame.orientation(), start * Quaternion(c.keptAxis, c.keptAngle)));
}

TEST_P(RotationConstraint, LeavesTranslationsAlone) {
  const RotationCase& c = GetParam();
  const auto constraint = makeConstraint(c.reference);
  constraint->setRotationConstraintType(c.type);
  constraint->setRotationConstraintDirection(c.direction);
  Frame frame = turnedFrame();
  const Vec start = frame.position();
  frame.setConstraint(constraint.get());

  frame.translate(Vec(1, 2, 3));

  EXPECT_TRUE(vecNear(frame.position() - start, {1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Table, RotationConstraint, ::testing::ValuesIn(rotationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A camera-like frame swung about the origin: under an axis rotation it turns about that axis
// only, so its height along the axis and its distance from the axis stay put. It keeps the
// turn's twist about Y: 2 atan2(sin 0.4 / sqrt 2, cos 0.4) = 0.581005.
TEST(RotationAroundPoint, AxisRotationSwingsThePositionAboutTheAxisOnly) {
  ondrel::WorldConstraint constraint;
  constraint.setRotationConstraintType(AxisPlaneConstraint::AXIS);
  constraint.setRotationConstraintDirection({0, 1, 0});
  Frame frame({0, 0.5f, 5}, Quaternion());
  frame.setConstraint(&constraint);

  frame.rotateAroundPoint(Quaternion(Vec(1, 1, 0), 0.8), Vec(0, 0, 0));

  const Vec p = frame.position();
  EXPECT_NEAR(p.y, 0.5f, 1e-5);
  EXPECT_NEAR(std::hypot(p.x, p.z), 5.0, 1e-4);
  EXPECT_NEAR(std::atan2(p.x, p.z), 0.581005, 1e-4);
  EXPECT_TRUE(sameRotation(frame.orientation(), Quaternion(Vec(0, 1, 0), 0.581005)));
}

TEST(RotationAroundPoint, ForbiddenRotationKeepsThePose) {
  ondrel::LocalConstraint constraint;
  constraint.setRotationConstraintType(AxisPlaneConstraint::FORBIDDEN);
  const Frame start = turnedFrame();
  Frame frame = start;
  frame.setConstraint(&constraint);

  frame.rotateAroundPoint(Quaternion(Vec(1, 1, 0), 0.8), Vec(0, 0, 0));

  EXPECT_TRUE(vecNear(frame.position(), start.position()));
  EXPECT_TRUE(sameRotation(frame.orientation(), start.orientation()));
}

}  // namespace
