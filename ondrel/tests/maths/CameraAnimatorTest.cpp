/*
 * Drives CameraAnimator through a real Qt event loop: a three-key path played to its end, a looped
 * path played until stopped, and a flight from the camera's current pose. Each test connects to
 * finished, starts playback, then pumps events with runUntil until a condition holds or a deadline
 * passes. The redraw callback given to the constructor runs as the camera moves. main creates the
 * QCoreApplication after gtest has read its flags.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>

#include "ondrel/Camera.h"
#include "ondrel/CameraAnimator.h"

using ondrel::Camera;
using ondrel::CameraAnimator;
using ondrel::CameraPath;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// Runs the event loop until done() or seconds have passed.
template <class Done>
void runUntil(Done done, double seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < seconds * 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

TEST(CameraAnimator, PlaysAPathInRealTimeAndStopsAtItsEnd) {
  Camera camera;
  CameraPath path;
  path.addKey({Vec(0, 0, 5), Quaternion()}, 0.0);
  path.addKey({Vec(2, 0, 5), Quaternion(Vec(0, 1, 0), 0.5)}, 0.15);
  path.addKey({Vec(2, 1, 4), Quaternion(Vec(0, 1, 0), 1.0)}, 0.3);
  int redraws = 0;
  bool finished = false;
  CameraAnimator animator(camera, [&] {
    ++redraws;
    // What the camera shows at each redraw is the path's pose for the time it is drawn.
    if (!finished && animator.isPlaying()) {
      const double t = animator.elapsed();
      // A loose check: the camera may be no farther from the pose at t - 0.05 than the pose at t +
      // 0.05 is, plus 1e-4.
      const CameraPath::Pose before = path.poseAt(t - 0.05), after = path.poseAt(t + 0.05);
      EXPECT_LE((camera.position() - before.position).norm(), (after.position - before.position).norm() + 1e-4f);
    }
  });
  QObject::connect(&animator, &CameraAnimator::finished, [&] { finished = true; });
  animator.play(path);
  EXPECT_TRUE(animator.isPlaying());
  runUntil([&] { return finished; }, 5.0);
  ASSERT_TRUE(finished);
  EXPECT_FALSE(animator.isPlaying());
  EXPECT_GE(redraws, 3);
  // Ends exactly on the last key.
  EXPECT_EQ(camera.position(), Vec(2, 1, 4));
  // The absolute value of the dot product is near 1 for q and for -q, which are the same rotation.
  EXPECT_LT(1.0 - std::fabs(Quaternion::dot(camera.orientation(), Quaternion(Vec(0, 1, 0), 1.0))), 1e-12);
}

TEST(CameraAnimator, ALoopedPathGoesOnUntilStopped) {
  Camera camera;
  CameraPath path;
  path.addKey({Vec(0, 0, 5), Quaternion()}, 0.0);
  path.addKey({Vec(1, 0, 5), Quaternion()}, 0.05);
  path.setLooped(true);
  bool finished = false;
  CameraAnimator animator(camera, {});
  QObject::connect(&animator, &CameraAnimator::finished, [&] { finished = true; });
  animator.play(path);
  runUntil([] { return false; }, 0.3);  // several periods
  EXPECT_TRUE(animator.isPlaying());
  EXPECT_FALSE(finished);
  // After stop, a further 0.1 s of events must leave the camera where it was.
  animator.stop();
  const Vec stoppedAt = camera.position();
  runUntil([] { return false; }, 0.1);
  EXPECT_EQ(camera.position(), stoppedAt);
}

TEST(CameraAnimator, FliesToAPoseFromWhereTheCameraIs) {
  Camera camera;
  camera.setPosition(Vec(0, 0, 3));
  bool finished = false;
  CameraAnimator animator(camera, {});
  QObject::connect(&animator, &CameraAnimator::finished, [&] { finished = true; });
  const CameraPath::Pose top{Vec(0, 3, 0), Quaternion(Vec(1, 0, 0), -M_PI / 2)};
  animator.flyTo(top, 0.1);
  // flyTo begins from the camera's current pose, so nothing moves until events run.
  EXPECT_EQ(camera.position(), Vec(0, 0, 3));  // starts where it is
  runUntil([&] { return finished; }, 5.0);
  ASSERT_TRUE(finished);
  EXPECT_EQ(camera.position(), top.position);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
