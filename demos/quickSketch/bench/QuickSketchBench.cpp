// Frame time of quickSketch's full tube and of its sketch, measured in one run on a
// 600 by 400 window: median time to draw a whole frame (clear, tube, overlays) into the
// viewer's framebuffer to the end of the GPU's work, without composing it into the window.
// Target: the sketch at least 10 times faster.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Viewer.h"

namespace {

class BenchViewer : public Viewer {
public:
  bool coarse = false;
  // Frames end at the GPU, not on the screen: composing the window costs the same at both levels.
  void drawFrameOffScreen() {
    makeCurrent();
    paintGL();
    glFinish();
  }

protected:
  void draw() override {
    if (coarse)
      Viewer::quickSketch();
    else
      Viewer::draw();
  }
};

double medianFrameMilliseconds(BenchViewer& viewer, bool coarse, int frames) {
  viewer.coarse = coarse;
  std::vector<double> times;
  for (int i = 0; i < frames + 5; ++i) {
    QElapsedTimer clock;
    clock.start();
    viewer.drawFrameOffScreen();
    if (i >= 5) times.push_back(double(clock.nsecsElapsed()) / 1e6);  // the first frames warm up
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QTemporaryDir workingDirectory;  // keeps the viewer's state file out of the tree
  QDir::setCurrent(workingDirectory.path());

  BenchViewer viewer;
  viewer.show();
  viewer.resize(600, 400);
  // updateGL() draws only once the window is mapped and init() has run.
  auto ready = [&viewer] { return viewer.isReady() && viewer.testAttribute(Qt::WA_Mapped); };
  QElapsedTimer waiting;
  waiting.start();
  while (!ready() && waiting.elapsed() < 10000) application.processEvents(QEventLoop::AllEvents, 50);
  if (!ready() || viewer.size() != QSize(600, 400)) {
    std::fprintf(stderr, "quickSketch bench: no 600x400 viewer\n");
    return 1;
  }
  viewer.makeCurrent();

  const double full = medianFrameMilliseconds(viewer, false, 40);
  const double coarse = medianFrameMilliseconds(viewer, true, 400);
  std::printf("quickSketch full frame (60000 vertices), median: %.3f ms\n", full);
  std::printf("quickSketch sketch frame (240 vertices), median: %.3f ms\n", coarse);
  std::printf("quickSketch sketch speed-up: %.1fx (target >= 10x): %s\n", full / coarse,
              full / coarse >= 10.0 ? "met" : "NOT met");
  return 0;
}
