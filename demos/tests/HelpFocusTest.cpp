// Under a window manager (openbox, started by the test harness), the help window that a demo
// opens at start lands beside the viewer and inside the screen, and the keyboard stays with the
// viewer: keys typed through the X server's XTEST extension (as a user's would be) reach it,
// H included, until Escape closes the program. Each demo runs as a real process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "DesktopSession.h"


namespace {

QString demoBinDir;
using namespace desktop;

struct FocusCase {
  const char* demo;
  // What init() leaves the world axis at: A flips it.
  bool axisAtStart;
  const char* scaleFactor;
};

class HelpWindowFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(HelpWindowFocus, OpensBesideTheViewerAndLeavesItTheKeyboard) {
  const FocusCase& c = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess demo;
  demo.setProcessChannelMode(QProcess::ForwardedChannels);
  ASSERT_TRUE(startDemo(demo, demoBinDir + "/" + c.demo, folder.path(), c.scaleFactor));

  const QString viewer = visibleWindow(c.demo);
  const QString help = visibleWindow(QString("%1 help").arg(c.demo));
  ASSERT_FALSE(viewer.isEmpty());
  ASSERT_FALSE(help.isEmpty());
  // The window manager gives the focus out as windows map; let it settle before judging.
  EXPECT_TRUE(eventually([&] { return xdotool({"getactivewindow"}) == viewer; }))
      << "the help window took the keyboard";
  QThread::msleep(500);
  EXPECT_EQ(xdotool({"getactivewindow"}).toStdString(), viewer.toStdString()) << "the help window took the keyboard";

  const QRect viewerFrame = frameOf(viewer), helpFrame = frameOf(help);
  const QRect screen(QPoint(0, 0), screenSize());
  const auto describe = [](const QRect& r) {
    return QString("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
  };
  EXPECT_FALSE(viewerFrame.intersects(helpFrame))
      << "help over the viewer: viewer " << describe(viewerFrame) << ", help " << describe(helpFrame);
  EXPECT_TRUE(screen.contains(helpFrame))
      << "help runs past the screen's edge: screen " << describe(screen) << ", help " << describe(helpFrame);
  EXPECT_GE(helpFrame.width(), 150);
  EXPECT_GE(helpFrame.height(), 100);

  // Typed as a user types, to whichever window has the keyboard: A, then H (the help again),
  // then F; Escape closes the viewer, which saves what A and F changed.
  for (const char* key : {"a", "h", "f"}) {
    xdotool({"key", key});
    QThread::msleep(300);
    EXPECT_EQ(xdotool({"getactivewindow"}).toStdString(), viewer.toStdString()) << "after " << key;
  }
  xdotool({"key", "Escape"});
  const bool closed = demo.waitForFinished(10000);
  if (!closed) {
    demo.kill();
    demo.waitForFinished();
  }
  ASSERT_TRUE(closed) << "Escape did not reach the viewer";
  const QString stateFile = folder.filePath(QString(".%1.ondrel").arg(c.demo));
  EXPECT_EQ(stateValue(stateFile, "axisIsDrawn"), c.axisAtStart ? "0" : "1") << "A did not reach the viewer";
  EXPECT_EQ(stateValue(stateFile, "fpsIsDisplayed"), "1") << "F did not reach the viewer after H";
}

INSTANTIATE_TEST_SUITE_P(Demos, HelpWindowFocus,
                         testing::Values(FocusCase{"tetheredLens", true, "1"}, FocusCase{"cutawaySheet", false, "1"},
                                         FocusCase{"quickSketch", false, "1"},
                                         FocusCase{"tetheredLens", true, "2"}),
                         [](const testing::TestParamInfo<FocusCase>& p) {
                           return std::string(p.param.demo) + "_scale" + p.param.scaleFactor;
                         });

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  demoBinDir = DEMO_BIN_DIR;
  return RUN_ALL_TESTS();
}
