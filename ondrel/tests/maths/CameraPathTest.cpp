#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ondrel/CameraPath.h"

using ondrel::CameraPath;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// The same rotation (q and -q are one) within tolerance.
double rotationGap(const Quaternion& a, const Quaternion& b) { return 1.0 - std::fabs(Quaternion::dot(a, b)); }

CameraPath::Pose pose(float x, float y, float z, const Vec& axis = {0, 1, 0}, double angle = 0.0) {
  return {Vec(x, y, z), Quaternion(axis, angle)};
}

// Ten keys on an uneven loop round the origin, turning as they go.
CameraPath tenKeyPath() {
  CameraPath path;
  for (int i = 0; i < 10; ++i) {
    const double a = i * 0.6;
    path.addKey(pose(float(3 * std::cos(a)), float(0.2 * i), float(3 * std::sin(a)), Vec(0.2f, 1, 0.1f), -a),
                0.5 * i + 0.1 * (i % 3));
  }
  return path;
}

void expectAtKeys(const CameraPath& path) {
  for (const CameraPath::Key& key : path.keys()) {
    const CameraPath::Pose at = path.poseAt(key.time - path.startTime());
    EXPECT_NEAR(at.position.x, key.pose.position.x, 1e-6) << "at t=" << key.time;
    EXPECT_NEAR(at.position.y, key.pose.position.y, 1e-6) << "at t=" << key.time;
    EXPECT_NEAR(at.position.z, key.pose.position.z, 1e-6) << "at t=" << key.time;
    EXPECT_LT(rotationGap(at.orientation, key.pose.orientation), 1e-6) << "at t=" << key.time;
  }
}

TEST(CameraPath, PassesThroughEachKeyAtItsTime) {
  CameraPath path = tenKeyPath();
  expectAtKeys(path);
  path.setLooped(true);
  expectAtKeys(path);
  path.spreadTimesByDistance(7.0);
  expectAtKeys(path);
}

TEST(CameraPath, PositionsAreSmoothAcrossKeys) {
  // A cubic spline: the velocity on either side of a key is the same.
  const CameraPath path = tenKeyPath();
  const double h = 1e-4;
  for (int i = 1; i + 1 < path.keyCount(); ++i) {
    const double t = path.keys()[i].time - path.startTime();
    const Vec here = path.poseAt(t).position;
    const Vec before = (here - path.poseAt(t - h).position) / float(h);
    const Vec after = (path.poseAt(t + h).position - here) / float(h);
    EXPECT_LT((before - after).norm(), 0.02f * std::max(1.0f, after.norm())) << "key " << i;
  }
}

TEST(CameraPath, ThreeKeysInALineAreRunAtTheirOwnPace) {
  // Evenly spaced in space and time, the spline is the straight line at constant speed.
  CameraPath path;
  path.addKey(pose(0, 0, 0), 0.0);
  path.addKey(pose(2, 0, 0), 1.0);
  path.addKey(pose(4, 0, 0), 2.0);
  for (double t : {0.25, 0.5, 1.3, 1.75}) {
    const Vec p = path.poseAt(t).position;
    EXPECT_NEAR(p.x, 2.0 * t, 1e-5) << t;
    EXPECT_NEAR(p.y, 0.0, 1e-6);
  }
}

TEST(CameraPath, OrientationsTurnBySphericalInterpolation) {
  CameraPath path;
  path.addKey(pose(0, 0, 0, {0, 1, 0}, 0.0), 0.0);
  path.addKey(pose(1, 0, 0, {0, 1, 0}, 1.2), 2.0);
  for (double t : {0.0, 0.5, 1.0, 1.5, 2.0}) {
    const Quaternion q = path.poseAt(t).orientation;
    EXPECT_LT(rotationGap(q, Quaternion(Vec(0, 1, 0), 0.6 * t)), 1e-9) << t;
  }
  // The short way round: from 0 to 350 degrees turns back by 10.
  CameraPath wrap;
  wrap.addKey(pose(0, 0, 0, {0, 0, 1}, 0.0), 0.0);
  wrap.addKey(pose(0, 0, 0, {0, 0, 1}, 350.0 * M_PI / 180.0), 1.0);
  EXPECT_LT(rotationGap(wrap.poseAt(0.5).orientation, Quaternion(Vec(0, 0, 1), -5.0 * M_PI / 180.0)), 1e-9);
}

TEST(CameraPath, KeyTimesMustIncrease) {
  CameraPath path;
  EXPECT_TRUE(path.addKey(pose(0, 0, 0), 1.0));
  EXPECT_FALSE(path.addKey(pose(1, 0, 0), 1.0));
  EXPECT_FALSE(path.addKey(pose(1, 0, 0), 0.5));
  EXPECT_FALSE(path.addKey(pose(1, 0, 0), NAN));
  EXPECT_EQ(path.keyCount(), 1);
  path.addKey(pose(1, 0, 0));  // a second after the last
  path.addKey(pose(2, 0, 0));
  EXPECT_DOUBLE_EQ(path.keys()[2].time, 3.0);
  EXPECT_TRUE(path.setKeyTime(1, 2.5));
  EXPECT_FALSE(path.setKeyTime(1, 3.0));
  EXPECT_FALSE(path.setKeyTime(1, 1.0));
  EXPECT_FALSE(path.setKeyTime(3, 9.0));
  EXPECT_DOUBLE_EQ(path.keys()[1].time, 2.5);
}

TEST(CameraPath, SpreadByDistanceRunsAtOneSpeed) {
  CameraPath path;
  path.addKey(pose(0, 0, 0));
  path.addKey(pose(1, 0, 0));
  path.addKey(pose(1, 3, 0));
  path.addKey(pose(1, 3, 0, {0, 1, 0}, 1.0));  // only turns: still gets some time
  path.spreadTimesByDistance(8.0);
  const auto& k = path.keys();
  EXPECT_DOUBLE_EQ(k[0].time, 0.0);
  EXPECT_NEAR(path.duration(), 8.0, 1e-12);
  EXPECT_NEAR((k[2].time - k[1].time) / (k[1].time - k[0].time), 3.0, 1e-12);
  EXPECT_GT(k[3].time - k[2].time, 0.0);

  // Looped, the way back is timed at the same speed and counts in the duration.
  path.setLooped(true);
  path.spreadTimesByDistance(8.0);
  EXPECT_NEAR(path.duration(), 8.0, 1e-12);
  const double speed = 1.0 / (path.keys()[1].time - path.keys()[0].time);
  EXPECT_NEAR(path.closingDuration() * speed, std::sqrt(10.0), 1e-9);
}

TEST(CameraPath, OpenPathHoldsItsEndsLoopedPathGoesRound) {
  CameraPath path = tenKeyPath();
  const CameraPath::Pose first = path.keys().front().pose, last = path.keys().back().pose;
  EXPECT_EQ(path.poseAt(-3.0).position, first.position);
  EXPECT_EQ(path.poseAt(path.duration() + 5.0).position, last.position);

  path.setLooped(true);
  const double period = path.duration();
  EXPECT_GT(period, path.keys().back().time - path.startTime());
  // One period on, the first key again; the way back runs smoothly into it.
  EXPECT_NEAR((path.poseAt(period).position - first.position).norm(), 0.0f, 1e-5f);
  EXPECT_NEAR((path.poseAt(period - 1e-6).position - first.position).norm(), 0.0f, 1e-4f);
  for (double t : {0.3, 1.7, 4.2})
    EXPECT_NEAR((path.poseAt(t + 2 * period).position - path.poseAt(t).position).norm(), 0.0f, 1e-4f) << t;
}

TEST(CameraPath, DegeneratePathsGiveAPoseAndNoNonsense) {
  CameraPath empty;
  EXPECT_EQ(empty.duration(), 0.0);
  EXPECT_EQ(empty.poseAt(1.0).position, Vec());
  CameraPath one;
  one.addKey(pose(1, 2, 3));
  one.setLooped(true);
  EXPECT_EQ(one.poseAt(0.7).position, Vec(1, 2, 3));
  one.spreadTimesByDistance(5.0);  // nothing to spread
  EXPECT_EQ(one.duration(), 0.0);
  // Keys all at one place: spread evenly, no division by zero.
  CameraPath still;
  for (int i = 0; i < 3; ++i) still.addKey(pose(0, 0, 0, {0, 1, 0}, i));
  still.spreadTimesByDistance(2.0);
  EXPECT_NEAR(still.keys()[1].time, 1.0, 1e-12);
  const CameraPath::Pose p = still.poseAt(0.5);
  EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.orientation.w()));
}

}  // namespace
