// Loading a 10000 by 10000 PNG as the backdrop: the time from the L key to the texture being
// in place, and the loading process's peak memory. The picture is written once by a child
// process (it needs 400 MB to make) and kept in the build folder for later runs.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>

#include "Viewer.h"

namespace {

constexpr int side = 10000;

long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Processor time this process has used: on a machine shared with other work, the wall clock
// also counts the time others had the processors.
double cpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A photograph-like picture: smooth gradients with fine detail, so the file decodes at the
// cost a real one would, not as a few flat runs.
int writePicture(const QString& path) {
  QImage image(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) row[x] = qRgb(x * 255 / side, y * 255 / side, (x * 7 + y * 13) & 255);
  }
  // Quality 80 is zlib level 1: quick to write, still a real deflate stream to read.
  return image.save(path + ".part", "png", 80) && QFile::rename(path + ".part", path) ? 0 : 1;
}

class LoadingViewer : public Viewer {
public:
  explicit LoadingViewer(const QString& path) {
    setImageFileChooser([this, path](QWidget*) { return _armed ? path : QString(); });
  }
  // Loads the picture through the L key, as a user would; returns milliseconds.
  double load() {
    _armed = true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier);
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::sendEvent(this, &press);
    makeCurrent();
    glFinish();
    return double(timer.nsecsElapsed()) / 1e6;
  }

private:
  bool _armed = false;
};

int loadPicture(int argc, char** argv, const QString& path) {
  QApplication application(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  LoadingViewer viewer(path);
  viewer.setStateFileName("/dev/null");
  viewer.show();
  while (!viewer.isReady()) application.processEvents(QEventLoop::WaitForMoreEvents);
  application.processEvents();
  const long before = peakMegabytes();
  const double cpuBefore = cpuMilliseconds();
  const double ms = viewer.load();
  std::printf("%.1f %.1f %ld %ld\n", ms, cpuMilliseconds() - cpuBefore, before, peakMegabytes());
  viewer.setStateFileName("");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && QByteArray(argv[1]) == "--write") return writePicture(argv[2]);
  if (argc > 2 && QByteArray(argv[1]) == "--load") return loadPicture(argc, argv, argv[2]);

  QCoreApplication application(argc, argv);
  QDir().mkpath("bench-data");
  const QString path = QFileInfo("bench-data/huge-10000.png").absoluteFilePath();
  if (!QFileInfo::exists(path)) {
    QProcess writer;
    writer.start(argv[0], {"--write", path});
    if (!writer.waitForFinished(600000) || writer.exitCode() != 0) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(path));
      return 1;
    }
  }
  // Each run in a fresh process: its peak memory is the load's own.
  for (int run = 0; run < 3; ++run) {
    QProcess loader;
    loader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    loader.start(argv[0], {"--load", path});
    if (!loader.waitForFinished(600000) || loader.exitCode() != 0) {
      std::fprintf(stderr, "the loading process failed\n");
      return 1;
    }
    double ms = 0, cpu = 0;
    long before = 0, peak = 0;
    std::sscanf(loader.readAllStandardOutput().constData(), "%lf %lf %ld %ld", &ms, &cpu, &before, &peak);
    std::printf("backdropPicture, 10000x10000 PNG: loaded in %.0f ms, %.0f ms of processor time (target under "
                "2000 ms); peak memory %ld MB, %ld MB before the load (target under 400 MB)\n",
                ms, cpu, peak, before);
  }
  return 0;
}
