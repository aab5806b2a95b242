// Frame cost of the viewer at 600 by 400: the ribbon scene, the same frame with an empty
// draw() (the library's own per-frame work), and the time from process start to first frame.
// A frame is complete once Qt has composed the viewer's framebuffer object into the window and
// shown it; the drawing alone is measured too, so the composition's share shows. The first
// lines keep their wording, so scripts/bench-against-qglwidget can set them beside those of the
// last build on QGLWidget.
#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "HelixRibbon.h"
#include "ondrel/Ondrel.h"

namespace {

class BenchViewer : public Ondrel {
public:
  bool withRibbon = true;

protected:
  void init() override { help(); }
  void draw() override {
    if (withRibbon) drawHelixRibbon();
  }
};

double medianOf(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

long long monotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The platform's floor: a bare OpenGL widget that only clears and is composed into its window,
// as every frame must be.
class BareWidget : public QOpenGLWidget {
protected:
  void paintGL() override { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
};

void drawNow(Ondrel& viewer) { viewer.updateGL(); }
void drawNow(BareWidget& widget) { widget.update(); }

// What the event loop does with the window's update request, done at once: the widgets are
// painted (a viewer's frame drawn by updateGL() is not drawn again), composed and shown.
// (repaint() would not do: Qt 6 defers it within a screen refresh of the last composition.)
void composeNow(QWidget& widget) {
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(widget.window(), &request);
}

enum class Until { Drawn, Shown };

// Median milliseconds of one frame, drawn and finished by the GL; with Until::Shown also
// composed into the window and shown.
template <class Widget>
double medianFrameMs(Widget& viewer, int frames, Until until = Until::Shown) {
  std::vector<double> samples;
  QElapsedTimer timer;
  for (int i = 0; i < frames + 20; ++i) {
    timer.start();
    drawNow(viewer);
    if (until == Until::Shown) composeNow(viewer);
    viewer.makeCurrent();
    glFinish();
    if (i >= 20) samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  return medianOf(samples);
}

// Child mode: a demo-like program that reports when its first frame is on screen: drawn,
// composed into the window and swapped.
int firstFrameChild(int argc, char** argv) {
  QApplication application(argc, argv);
  BenchViewer viewer;
  viewer.setWindowTitle("bench");
  bool drawn = false;
  QObject::connect(&viewer, &Ondrel::drawFinished, [&] { drawn = true; });
  QObject::connect(&viewer, &QOpenGLWidget::frameSwapped, [&] {
    if (!drawn) return;  // the background shown before init()
    std::printf("%lld\n", monotonicNanoseconds());
    std::fflush(stdout);
    std::_Exit(0);
  });
  viewer.show();
  return application.exec();
}

double medianStartToFirstFrameMs(const char* self) {
  std::vector<double> samples;
  for (int i = 0; i < 11; ++i) {
    QProcess child;
    const long long start = monotonicNanoseconds();
    child.start(self, {"--first-frame"});
    if (!child.waitForFinished(30000)) return -1.0;
    const long long firstFrame = child.readAllStandardOutput().trimmed().toLongLong();
    if (i > 0) samples.push_back(double(firstFrame - start) / 1e6);
  }
  return medianOf(samples);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && QByteArray(argv[1]) == "--first-frame") return firstFrameChild(argc, argv);

  QApplication application(argc, argv);
  BenchViewer viewer;
  viewer.setStateFileName("/dev/null");
  viewer.show();
  application.processEvents();
  viewer.makeCurrent();

  BareWidget bare;
  bare.resize(600, 400);
  bare.show();
  application.processEvents();

  // This display has no quad buffers: stereo is the anaglyph, whose warning is said each time
  // it is switched on; once is enough here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

  // Interleave them, so drift on a busy machine hits them alike.
  std::vector<double> ribbonRuns, drawnRuns, anaglyphRuns, emptyRuns, bareRuns;
  for (int round = 0; round < 5; ++round) {
    viewer.withRibbon = true;
    ribbonRuns.push_back(medianFrameMs(viewer, 100));
    drawnRuns.push_back(medianFrameMs(viewer, 100, Until::Drawn));
    viewer.setStereoDisplay(true);
    anaglyphRuns.push_back(medianFrameMs(viewer, 100));
    viewer.setStereoDisplay(false);
    viewer.withRibbon = false;
    emptyRuns.push_back(medianFrameMs(viewer, 100));
    bareRuns.push_back(medianFrameMs(bare, 100));
  }
  const double ribbon = medianOf(ribbonRuns), empty = medianOf(emptyRuns), floor = medianOf(bareRuns);
  const double anaglyph = medianOf(anaglyphRuns), drawnOnly = medianOf(drawnRuns);
  const double startup = medianStartToFirstFrameMs(argv[0]);

  std::printf("viewer frame, ribbon scene, 600x400: median %.3f ms\n", ribbon);
  std::printf("viewer frame, ribbon scene, 600x400, drawn only: median %.3f ms\n", drawnOnly);
  std::printf("  of which drawing into the framebuffer object: %.3f ms; composing into the window and "
              "showing it: %.3f ms\n",
              drawnOnly, ribbon - drawnOnly);
  std::printf("viewer frame, ribbon scene, anaglyph stereo: median %.3f ms, %.2f times mono (target within 2.5)\n",
              anaglyph, anaglyph / ribbon);
  std::printf("viewer frame, empty draw(),  600x400: median %.3f ms\n", empty);
  std::printf("bare GL widget, clear and compose only: median %.3f ms\n", floor);
  std::printf("empty frame / ribbon frame: %.0f%%; library's own work beyond clear and compose: %.3f ms, "
              "%.0f%% of a ribbon frame (target under 10%%)\n",
              100.0 * empty / ribbon, empty - floor, 100.0 * (empty - floor) / ribbon);
  std::printf("process start to first finished frame: median %.1f ms (target 300 ms), on screen\n", startup);
  viewer.setStateFileName("");
  return 0;
}
