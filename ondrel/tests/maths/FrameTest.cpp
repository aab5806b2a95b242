/*
 * Checks Frame's conversions between local and world coordinates and the column-major matrix it
 * exposes. It also checks rotation about an outside point, and that every translate and rotate
 * passes through an attached Constraint before the frame moves. HalvingConstraint records each
 * value and frame it is handed and halves the value. The test traces the resulting position and
 * angle, then detaches the constraint with nullptr to show that motion is unfiltered again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GeometryAssertions.h"
#include <vector>

#include "ondrel/Constraint.h"
#include "ondrel/Frame.h"

using ondrel::Constraint;
using ondrel::Frame;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// A frame with an offset position and a rotation about a non-unit, oblique axis, so that no
// conversion reduces to the identity.
Frame sampleFrame() { return Frame(Vec(1, -2, 0.5f), Quaternion(Vec(0.3f, 1, -0.4f), 0.9)); }

TEST(Frame, CoordinatesOfAndInverseCoordinatesOfAreInverses) {
  const Frame f = sampleFrame();
  for (const Vec& p : {Vec(0, 0, 0), Vec(1, 2, 3), Vec(-4, 0.5f, 7)}) {
    EXPECT_TRUE(vecNear(f.inverseCoordinatesOf(f.coordinatesOf(p)), p));
    EXPECT_TRUE(vecNear(f.coordinatesOf(f.inverseCoordinatesOf(p)), p));
  }
  // The frame's origin is its position; directions ignore the translation.
  EXPECT_TRUE(vecNear(f.inverseCoordinatesOf(Vec()), f.position()));
  // inverseTransformOf maps a direction and applies only the orientation, so its result matches a
  // plain rotate.
  EXPECT_TRUE(vecNear(f.inverseTransformOf(Vec(0, 0, 1)), f.orientation().rotate(Vec(0, 0, 1))));
  EXPECT_TRUE(vecNear(f.transformOf(f.inverseTransformOf(Vec(1, 2, 3))), Vec(1, 2, 3)));
}

TEST(Frame, MatrixMapsLocalPointsToWorld) {
  const Frame f = sampleFrame();
  // Column-major layout: the rotation fills the upper 3x3, the translation sits in m[12] to m[14],
  // and the last row must be 0, 0, 0, 1.
  const double* m = f.matrix();
  for (const Vec& p : {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0.5f, -1, 2)}) {
    const Vec world(float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                    float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                    float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]));
    EXPECT_TRUE(vecNear(world, f.inverseCoordinatesOf(p)));
  }
  EXPECT_EQ(m[3], 0.0);
  EXPECT_EQ(m[7], 0.0);
  EXPECT_EQ(m[11], 0.0);
  EXPECT_EQ(m[15], 1.0);
}

TEST(Frame, RotateAroundPointKeepsTheDistanceToThePointAndTurnsTheFrame) {
  Frame f(Vec(0, 0, 3), Quaternion());
  f.rotateAroundPoint(Quaternion(Vec(0, 1, 0), M_PI / 2), Vec(0, 0, 0));
  // A quarter turn about y swings (0, 0, 3) to (3, 0, 0); the frame turns with it.
  EXPECT_TRUE(vecNear(f.position(), Vec(3, 0, 0)));
  EXPECT_TRUE(vecNear(f.inverseTransformOf(Vec(0, 0, 1)), Vec(1, 0, 0)));
}

// Records what the frame hands over and answers with a fixed filtered value.
class HalvingConstraint : public Constraint {
public:
  // Stores the proposed translation and the frame, then halves the translation in place; the frame
  // moves by whatever is left in t.
  void constrainTranslation(Vec& t, Frame* frame) override {
    translations.push_back(t);
    frames.push_back(frame);
    t = t * 0.5f;
  }
  void constrainRotation(Quaternion& q, Frame* frame) override {
    rotations.push_back(q.angle());
    frames.push_back(frame);
    // Keeps the axis and halves the angle, so a 1.0 radian turn is applied as 0.5.
    q = Quaternion(q.axis(), q.angle() / 2.0);
  }
  std::vector<Vec> translations;
  std::vector<double> rotations;
  std::vector<Frame*> frames;
};

TEST(Frame, EveryMotionGoesThroughTheConstraint) {
  HalvingConstraint constraint;
  Frame f;
  f.setConstraint(&constraint);
  f.translate(Vec(2, 0, 0));
  f.rotate(Quaternion(Vec(0, 0, 1), 1.0));
  f.rotateAroundPoint(Quaternion(Vec(0, 0, 1), 0.5), Vec(1, 1, 0));
  // One translation and two rotations: the shift that rotateAroundPoint makes to the position does
  // not go through constrainTranslation.
  ASSERT_EQ(constraint.translations.size(), 1u);
  ASSERT_EQ(constraint.rotations.size(), 2u);
  // The constraint sees the requested angle, 1.0, before halving.
  EXPECT_NEAR(constraint.rotations[0], 1.0, 1e-9);
  for (Frame* seen : constraint.frames) EXPECT_EQ(seen, &f);
  // The filtered values are what moved the frame.
  EXPECT_NEAR(f.orientation().angle(), 0.5 + 0.25, 1e-6);
  // With no constraint, the translation of (0, 0, 1) moves the position by exactly that amount.
  f.setConstraint(nullptr);
  const Vec before = f.position();
  f.translate(Vec(0, 0, 1));
  EXPECT_TRUE(vecNear(f.position(), before + Vec(0, 0, 1)));
}

}  // namespace
