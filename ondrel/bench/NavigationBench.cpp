// What camera paths and turntable navigation cost the CPU: a path of 10 keys evaluated at
// 1000 times (one pose per frame of a 40 s playback at 25 frames a second), and one turntable
// drag step, each against a frame's budget.
#include <QPoint>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ondrel/Camera.h"
#include "TenKeyPath.h"
#include "ondrel/CameraPath.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the samples by value, so sorting leaves the caller's vector as it was; with 51 runs, index
// 25 is the exact middle sample, and at least one sample is needed.
double medianOf(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

ondrel::CameraPath spreadTenKeyPath() {
  ondrel::CameraPath path = tenKeyPath();
  path.spreadTimesByDistance(40.0);
  return path;
}

}  // namespace

int main() {
  const ondrel::CameraPath path = spreadTenKeyPath();
  // Being volatile, sink makes each poseAt result be stored, so the timed loop cannot be dropped
  // as unused work.
  volatile float sink = 0;
  std::vector<double> pathRuns;
  for (int run = 0; run < 51; ++run) {
    const auto start = Clock::now();
    // Times run from 0 to 999/1000 of the duration, so the looped path is sampled once per frame
    // and its end, which meets its start, is never taken twice.
    for (int i = 0; i < 1000; ++i) sink = sink + path.poseAt(path.duration() * i / 1000.0).position.x;
    pathRuns.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  ondrel::Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  ondrel::ManipulatedCameraFrame* frame = camera.frame();
  frame->setNavigationStyle(ondrel::ManipulatedCameraFrame::NavigationStyle::Turntable);
  std::vector<double> dragRuns;
  for (int run = 0; run < 51; ++run) {
    // Each run starts its own drag at the 600x400 screen's centre and ends it, so no run carries
    // on from the one before.
    frame->startAction(ondrel::ManipulatedFrame::ROTATE, QPoint(300, 200), camera);
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) frame->dragTo(QPoint(300 + i % 200, 200 + i % 150), camera);
    // Microseconds for 1000 steps over 1000 gives microseconds per step.
    dragRuns.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 1000.0);
    frame->endAction();
  }

  const double pathMs = medianOf(pathRuns), dragUs = medianOf(dragRuns);
  // 1000 poses taking pathMs milliseconds means one pose takes pathMs microseconds, so the same
  // number is printed under both units.
  std::printf("camera path, 10 keys: 1000 poses in %.3f ms (target under 1 ms); one pose %.2f us\n", pathMs,
              pathMs);
  // Both terms are microseconds: for example, 2 µs of drag plus 0.5 µs of pose is 2.5 of a 1000 µs
  // frame, printed as 0.2500%.
  std::printf("turntable drag step: %.2f us; with one path pose, %.4f%% of a 1 ms frame (nothing measurable)\n",
              dragUs, 100.0 * (dragUs + pathMs) / 1000.0);
  // The exit code depends on sink, which keeps its value observed.
  return sink == 12345.0f ? 1 : 0;
}
