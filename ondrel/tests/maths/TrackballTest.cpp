#include <gtest/gtest.h>

#include <cmath>

#include "ondrel/Trackball.h"

using ondrel::Quaternion;
using ondrel::Vec;
namespace trackball = ondrel::trackball;

namespace {

TEST(Trackball, SurfaceIsTheSphereInsideAndTheHyperbolaOutside) {
  EXPECT_FLOAT_EQ(trackball::projectOnBall(0, 0).z, 1.0f);
  EXPECT_FLOAT_EQ(trackball::projectOnBall(0.5f, 0).z, std::sqrt(0.75f));
  EXPECT_FLOAT_EQ(trackball::projectOnBall(2, 0).z, 0.25f);
  // The two pieces meet without a step where x^2 + y^2 = 1/2.
  const float r = std::sqrt(0.5f);
  EXPECT_NEAR(trackball::projectOnBall(r - 1e-4f, 0).z, trackball::projectOnBall(r + 1e-4f, 0).z, 1e-3f);
}

TEST(Trackball, NoDragIsNoRotation) {
  EXPECT_NEAR(trackball::rotation(0.3f, -0.2f, 0.3f, -0.2f).angle(), 0.0, 1e-6);
}

TEST(Trackball, HorizontalDragTurnsAboutTheVerticalAxis) {
  const Quaternion q = trackball::rotation(0, 0, 0.5f, 0);
  EXPECT_NEAR(std::fabs(q.axis().y), 1.0, 1e-6);
  // Dragging right turns the front of the ball (+z) towards +x.
  EXPECT_GT(q.rotate(Vec(0, 0, 1)).x, 0.0f);
  // Shoemake's arcball turns by twice the angle between the two surface points.
  const Vec a = trackball::projectOnBall(0, 0).unit(), b = trackball::projectOnBall(0.5f, 0).unit();
  EXPECT_NEAR(q.angle(), 2.0 * std::acos(double(a * b)), 1e-5);
}

TEST(Trackball, DraggingBackUndoesTheRotation) {
  const Quaternion there = trackball::rotation(-0.2f, 0.1f, 0.6f, -0.4f);
  const Quaternion back = trackball::rotation(0.6f, -0.4f, -0.2f, 0.1f);
  EXPECT_NEAR((back * there).angle(), 0.0, 1e-5);
}

}  // namespace
