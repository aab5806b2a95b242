// Each demo program as a user starts it: on the test display, drawing its first frame,
// then closing both its windows and exiting with status 0.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DemoRun {
  int exitCode = -1;
  QImage frame;
  QString output;
  bool stateSaved = false;
};

DemoRun runDemo(const QString& name, const QStringList& arguments = {}) {
  QTemporaryDir cwd;
  QProcess process;
  process.setWorkingDirectory(cwd.path());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString shot = cwd.filePath("frame.png");
  environment.insert("ONDREL_SNAPSHOT", shot);
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(DEMO_BIN_DIR "/") + name, arguments);
  DemoRun run;
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = QString::fromLocal8Bit(process.readAll());
  run.frame = QImage(shot);
  run.stateSaved = QFile::exists(cwd.filePath("." + name + ".ondrel"));
  return run;
}

class DemoEntry : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoEntry, DrawsAtSixHundredByFourHundredClosesAndExitsWithZero) {
  const DemoRun run = runDemo(GetParam());
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_EQ(run.frame.size(), QSize(600, 400));
  EXPECT_TRUE(run.stateSaved);
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoEntry,
                         ::testing::Values("tetheredLens", "backdropPicture", "cutawaySheet", "basisSwap",
                                           "quickSketch", "binocularScene"));

TEST(DemoEntry, ToolkitOptionsAreTakenAndOtherArgumentsIgnored) {
  const DemoRun run = runDemo("tetheredLens", {"-style", "fusion", "unrelated", "--words"});
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_EQ(run.frame.size(), QSize(600, 400));
}

TEST(DemoEntry, TetheredLensShowsTheRibbonRedLowBlueHigh) {
  const DemoRun run = runDemo("tetheredLens");
  ASSERT_EQ(run.frame.size(), QSize(600, 400));
  int redLow = 0, blueHigh = 0;
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 600; x += 2) {
      const QRgb p = run.frame.pixel(x, y);
      if (y > 240 && qRed(p) > 2 * qBlue(p) && qRed(p) > 80) ++redLow;
      if (y < 200 && qBlue(p) > 2 * qRed(p) && qBlue(p) > 80) ++blueHigh;
    }
  EXPECT_GT(redLow, 500);
  EXPECT_GT(blueHigh, 200);
}

}  // namespace
