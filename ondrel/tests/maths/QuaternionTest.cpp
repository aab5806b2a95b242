/*
 * Checks Quaternion against hand-worked rotations. A table of axis, angle, input and expected
 * output also tests inverseRotate and inverse. Separate tests cover the order of composition,
 * recovering axis and angle, the rotation that turns one vector onto another, and agreement
 * between getMatrix and rotate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GeometryAssertions.h"

#include "ondrel/Quaternion.h"

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// Rotating input by angle radians about axis must give expected.
struct AxisAngleCase {
  Vec axis;
  double angle;
  Vec input;
  Vec expected;
};

class QuaternionRotation : public ::testing::TestWithParam<AxisAngleCase> {};

// Three checks per case: the forward rotation, inverseRotate undoing it, and inverse() sending
// expected back to input.
TEST_P(QuaternionRotation, RotatesAsTheRightHandRuleSaysAndInverseUndoesIt) {
  const AxisAngleCase& c = GetParam();
  const Quaternion q(c.axis, c.angle);
  EXPECT_TRUE(vecNear(q.rotate(c.input), c.expected));
  EXPECT_TRUE(vecNear(q.inverseRotate(q.rotate(c.input)), c.input));
  EXPECT_TRUE(vecNear(q.inverse().rotate(c.expected), c.input));
}

// Worked cases: a half turn about y maps (1, 2, 3) to (-1, 2, -3). A third of a turn about (1, 1,
// 1) carries x onto y. A zero axis with any angle must leave the vector unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuaternionRotation,
    ::testing::Values(AxisAngleCase{{0, 0, 1}, M_PI / 2, {1, 0, 0}, {0, 1, 0}},
                      AxisAngleCase{{0, 0, 5}, M_PI / 2, {1, 0, 0}, {0, 1, 0}},  // axis length does not matter
                      AxisAngleCase{{1, 0, 0}, M_PI / 2, {0, 1, 0}, {0, 0, 1}},
                      AxisAngleCase{{0, 1, 0}, M_PI / 2, {0, 0, 1}, {1, 0, 0}},
                      AxisAngleCase{{0, 1, 0}, M_PI, {1, 2, 3}, {-1, 2, -3}},
                      AxisAngleCase{{1, 1, 1}, 2 * M_PI / 3, {1, 0, 0}, {0, 1, 0}},
                      AxisAngleCase{{0, 0, 0}, 1.0, {1, 2, 3}, {1, 2, 3}}));  // zero axis: identity

// In a * b the right factor b rotates first and a second, so swapping the factors swaps the order.
TEST(Quaternion, CompositionAppliesTheRightFactorFirst) {
  const Quaternion a({0, 0, 1}, M_PI / 2), b({1, 0, 0}, M_PI / 2);
  const Vec v(0.3f, -0.7f, 1.1f);
  EXPECT_TRUE(vecNear((a * b).rotate(v), a.rotate(b.rotate(v))));
  EXPECT_TRUE(vecNear((b * a).rotate(v), b.rotate(a.rotate(v))));
}

TEST(Quaternion, AxisAndAngleComeBack) {
  const Quaternion q(Vec(1, 2, -2), 0.75);
  // The axis comes back normalised: (1, 2, -2) has length 3.
  EXPECT_TRUE(vecNear(q.axis(), Vec(1, 2, -2) / 3.0f));
  EXPECT_NEAR(q.angle(), 0.75, 1e-9);
  EXPECT_NEAR(Quaternion().angle(), 0.0, 1e-12);
}

TEST(Quaternion, FromTwoVectorsTurnsOneOntoTheOther) {
  // The pairs cover a right angle, an oblique target, opposite vectors (a half turn with no unique
  // axis) and parallel vectors of different lengths; the results are compared as unit vectors.
  const Vec pairs[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 1, 0}}, {{1, 0, 0}, {-1, 0, 0}}, {{0, 2, 0}, {0, 3, 0}}};
  for (const auto& p : pairs) EXPECT_TRUE(vecNear(Quaternion(p[0], p[1]).rotate(p[0].unit()), p[1].unit()));
}

TEST(Quaternion, MatrixMatchesRotate) {
  const Quaternion q(Vec(0.2f, -1, 0.5f), 1.3);
  double m[16];
  q.getMatrix(m);
  const Vec v(1.5f, -0.25f, 2);
  // m is column-major, so component i of m * v is m[i] * x + m[i + 4] * y + m[i + 8] * z.
  const Vec byMatrix(float(m[0] * v.x + m[4] * v.y + m[8] * v.z), float(m[1] * v.x + m[5] * v.y + m[9] * v.z),
                     float(m[2] * v.x + m[6] * v.y + m[10] * v.z));
  EXPECT_TRUE(vecNear(byMatrix, q.rotate(v)));
  EXPECT_EQ(m[3], 0.0);
  EXPECT_EQ(m[12], 0.0);
  // A pure rotation puts no translation in m[12] to m[14] and a 1 in the corner.
  EXPECT_EQ(m[15], 1.0);
}

}  // namespace
