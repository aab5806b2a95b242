// Under a window manager (openbox, started by the test harness), what a user types reaches the
// demo, and what it keeps between runs survives: the camera-path keys add keys instead of being
// taken by the desktop, and a state file the demo cannot read is still whole after the run.
// Each demo runs as a real process, typed at through the X server's XTEST extension.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "DesktopSession.h"

namespace {

using namespace desktop;

QString demoBinDir;

// tetheredLens run in folder: shown, typed at by type() once it has the keyboard, closed with
// Escape. Returns what it printed on the console, or why the run went wrong.
struct DemoRun {
  bool closedByEscape{};
  bool exitedEarly{};
  QString console;
};

DemoRun runTetheredLens(const QString& folder, const std::function<void(QProcess&)>& type) {
  DemoRun run;
  QProcess demo;
  if (!startDemo(demo, demoBinDir + "/tetheredLens", folder)) return run;
  const QString viewer = visibleWindow("tetheredLens");
  visibleWindow("tetheredLens help");
  eventually([&] { return xdotool({"getactivewindow"}) == viewer; });
  type(demo);
  run.exitedEarly = demo.state() != QProcess::Running;
  xdotool({"key", "Escape"});
  run.closedByEscape = demo.waitForFinished(10000);
  if (!run.closedByEscape) {
    demo.kill();
    demo.waitForFinished();
  }
  run.console = QString::fromLocal8Bit(demo.readAllStandardError());
  return run;
}

QByteArray contentOf(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each of the twelve camera-path keys adds the view to its path: none is taken by the window
// manager (which closes the window on Alt+F4), and a key held down adds one key, not one per
// auto-repeat.
TEST(DesktopKeys, EveryCameraPathKeyAddsTheViewAndNoneClosesTheWindow) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const DemoRun run = runTetheredLens(folder.path(), [](QProcess& demo) {
    for (int n = 1; n <= 12; ++n) {
      xdotool({"key", QString("shift+F%1").arg(n)});
      QThread::msleep(150);
      EXPECT_EQ(demo.state(), QProcess::Running) << "shift+F" << n << " closed the program";
    }
    // Turned by a drag, then held for a second and a half: the server repeats the key many
    // times meanwhile, and one key is added.
    const QString viewer = visibleWindow("tetheredLens");
    xdotool({"mousemove", "--window", viewer, "300", "200", "mousedown", "1", "mousemove", "--window", viewer, "340",
             "220", "mousemove", "--window", viewer, "380", "240", "mouseup", "1"});
    QThread::msleep(300);
    xdotool({"keydown", "shift+F3"});
    QThread::msleep(1500);
    xdotool({"keyup", "shift+F3"});
    QThread::msleep(300);
  });
  ASSERT_FALSE(run.exitedEarly) << "a camera-path key closed the program";
  ASSERT_TRUE(run.closedByEscape);
  const QString stateFile = folder.filePath(".tetheredLens.ondrel");
  const QList<QByteArray> lines = contentOf(stateFile).split('\n');
  std::map<int, int> keysOfPath;
  for (const QByteArray& line : lines)
    if (line.startsWith("cameraPathKey ")) ++keysOfPath[line.split(' ')[1].toInt()];
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(keysOfPath[n], n == 3 ? 2 : 1) << "path " << n;
}

// What the demo does with a state file it cannot read: it starts with the defaults, says so,
// and leaves the file as it was, whatever it saves on closing.
struct UnreadableCase {
  const char* name;
  QByteArray content;
  const char* said;
};

class UnreadableStateFile : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableStateFile, IsStillWholeAfterTheRun) {
  const UnreadableCase& c = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString stateFile = folder.filePath(".tetheredLens.ondrel");
  {
    QFile file(stateFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.content);
  }
  const DemoRun run = runTetheredLens(folder.path(), [](QProcess&) {
    // A change that the close would save: A shows the axis.
    xdotool({"key", "a"});
    QThread::msleep(300);
  });
  ASSERT_TRUE(run.closedByEscape);
  EXPECT_EQ(contentOf(stateFile), c.content) << "the state file was overwritten";
  EXPECT_TRUE(run.console.contains(c.said)) << run.console.toStdString();
  EXPECT_TRUE(run.console.contains("kept")) << run.console.toStdString();
}

const QByteArray newerFile =
    "# Ondrel viewer state\nversion 2\ncameraPosition 0 0 3\ncameraOrientation 0 0 0 1\nfieldOfView 0.7\n"
    "sceneRadius 1\nsceneCenter 0 0 0\naxisIsDrawn 0\ngridIsDrawn 1\nfpsIsDisplayed 0\nstereo 0\n"
    "lensShift 0.25 0.5\ncameraPath 2 0 1\ncameraPathKey 2 0 0 0 3 0 0 0 1\ncameraPathKey 2 1 1 0 3 0 0 0 1\n";
const QByteArray damagedFile =
    "# Ondrel viewer state\nversion 1\ncameraPosition 0 0 3\ncameraOrientation 0 0 0 1\nfieldOfView 0.7\n"
    "sceneRadius 1\nsceneCenter 0 0 0\naxisIsDrawn 0\ngridIsDrawn 1\nfpsIsDisplayed 0\nstereo 0\n"
    "cameraPath 2 0 1\ncameraPathKey 2 0 0 0 3 0 0 0 1\ncameraPathKey 2 1 1 0 3 0 0 0 1\ncameraPathKey 2 0.5";

INSTANTIATE_TEST_SUITE_P(Files, UnreadableStateFile,
                         testing::Values(UnreadableCase{"newer", newerFile, "newer version"},
                                         UnreadableCase{"damaged", damagedFile, "damaged"}),
                         [](const testing::TestParamInfo<UnreadableCase>& p) { return std::string(p.param.name); });

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  demoBinDir = DEMO_BIN_DIR;
  return RUN_ALL_TESTS();
}
