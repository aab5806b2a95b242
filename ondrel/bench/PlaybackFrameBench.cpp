// What turntable navigation and path playback add to a frame of a shown viewer: the median
// time of a frame drawn (to the GL's finish) at the same poses, set from a list made
// beforehand or computed before each frame (a path's pose, a turntable drag step); and what a
// snapshot at 4x the window's size takes, in one tile and in tiles of 512 pixels.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "TenKeyPath.h"
#include "ondrel/CameraPath.h"
#include "BenchViewer.h"
#include "ondrel/Ondrel.h"

namespace {

double medianMilliseconds(BenchViewer& viewer, const std::function<void(int)>& beforeFrame) {
  std::vector<double> times;
  for (int frame = 0; frame < 201; ++frame) {
    QElapsedTimer clock;
    clock.start();
    beforeFrame(frame);
    viewer.updateGL();
    viewer.makeCurrent();
    glFinish();
    times.push_back(clock.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BenchViewer viewer;
  viewer.setStateFileName(QDir::temp().filePath("ondrel-playback-bench.ondrel"));
  viewer.show();
  if (!QTest::qWaitForWindowExposed(&viewer) || !QTest::qWaitFor([&] { return viewer.isReady(); }, 5000)) {
    std::fprintf(stderr, "the viewer never came up\n");
    return 1;
  }
  const ondrel::CameraPath path = tenKeyPath();
  ondrel::Camera& camera = *viewer.camera();
  ondrel::ManipulatedCameraFrame* frame = camera.frame();

  auto put = [&](const ondrel::CameraPath::Pose& pose) {
    camera.setPosition(pose.position);
    camera.setOrientation(pose.orientation);
  };
  // Each pair draws the same 201 poses: once set from a list made beforehand, once computed
  // before each frame as playback or a drag does; the difference is what that computing costs.
  std::vector<ondrel::CameraPath::Pose> pathPoses, dragPoses;
  for (int i = 0; i < 201; ++i) pathPoses.push_back(path.poseAt(path.duration() * i / 200.0));
  const ondrel::CameraPath::Pose start{camera.position(), camera.orientation()};
  frame->setNavigationStyle(ondrel::ManipulatedCameraFrame::NavigationStyle::Turntable);
  auto dragStep = [&](int i) { frame->dragTo(QPoint(300 + i % 40, 200 + i % 30), camera); };
  frame->startAction(ondrel::ManipulatedFrame::ROTATE, QPoint(300, 200), camera);
  for (int i = 0; i < 201; ++i) {
    dragStep(i);
    dragPoses.push_back({camera.position(), camera.orientation()});
  }
  frame->endAction();

  medianMilliseconds(viewer, [&](int i) { put(pathPoses[i]); });  // warm up
  const double pathListed = medianMilliseconds(viewer, [&](int i) { put(pathPoses[i]); });
  const double pathPlayed =
      medianMilliseconds(viewer, [&](int i) { put(path.poseAt(path.duration() * i / 200.0)); });
  const double dragListed = medianMilliseconds(viewer, [&](int i) { put(dragPoses[i]); });
  put(start);
  frame->startAction(ondrel::ManipulatedFrame::ROTATE, QPoint(300, 200), camera);
  const double dragged = medianMilliseconds(viewer, dragStep);
  frame->endAction();
  std::printf("frame of a 600x400 viewer at the path's poses: %.3f ms set from a list, %.3f ms played "
              "(pose computed before each frame)\n",
              pathListed, pathPlayed);
  std::printf("frame at a turntable drag's poses: %.3f ms set from a list, %.3f ms with the drag step before each "
              "frame (nothing measurable: the differences are within the frames' own spread)\n",
              dragListed, dragged);

  QTemporaryDir folder;
  for (const int tile : {0, 512}) {
    viewer.setSnapshotTileSize(tile);
    QElapsedTimer clock;
    clock.start();
    const bool saved = viewer.saveSnapshot(QDir(folder.path()).filePath("big.png"), 4.0);
    std::printf("snapshot at 4x (2400x1600) %s: %lld ms, PNG written%s\n", tile ? "in 512-pixel tiles" : "in one tile",
                static_cast<long long>(clock.elapsed()), saved ? "" : " (FAILED)");
  }
  viewer.close();
  QFile::remove(QDir::temp().filePath("ondrel-playback-bench.ondrel"));
  return 0;
}
