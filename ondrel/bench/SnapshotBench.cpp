// What a snapshot at 4x a 1920 by 1200 window takes: its time, and the process's peak memory
// (resident) before and after it, the difference being what the snapshot needed at most.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

#include "BenchViewer.h"
#include "ondrel/Ondrel.h"

namespace {

long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BenchViewer viewer;
  viewer.resize(1920, 1200);
  viewer.show();
  if (!QTest::qWaitForWindowExposed(&viewer) || !QTest::qWaitFor([&] { return viewer.isReady(); }, 30000)) {
    std::fprintf(stderr, "the viewer did not come up\n");
    return 1;
  }
  QTemporaryDir folder;
  const long before = peakMegabytes();
  QElapsedTimer clock;
  clock.start();
  const bool saved = viewer.saveSnapshot(QDir(folder.path()).filePath("big.png"), 4.0);
  const qint64 milliseconds = clock.elapsed();
  std::printf("snapshot at 4x %dx%d (%dx%d pixels): %lld ms, peak memory %ld MB before, %ld MB after%s\n",
              viewer.deviceSize().width(), viewer.deviceSize().height(), 4 * viewer.deviceSize().width(),
              4 * viewer.deviceSize().height(), milliseconds, before, peakMegabytes(), saved ? "" : " (NOT SAVED)");
  return saved ? 0 : 1;
}
