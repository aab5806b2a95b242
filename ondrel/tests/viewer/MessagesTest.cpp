// Messages in the window: shown over the view, fading and gone after their time, never over
// the program's text; and the ones the library shows for what it did.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "ReadyViewerTest.h"
#include "ScriptedViewer.h"
#include "Warnings.h"

namespace {

// What the window shows now: the viewer's framebuffer as its last frame left it, read without
// drawing a new one.
QImage shownFrame(Ondrel& viewer) {
  viewer.makeCurrent();
  const QSize size = viewer.deviceSize();
  QImage image(size, QImage::Format_RGBA8888);
  glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  return image.mirrored().convertToFormat(QImage::Format_RGB32);
}

// The pixels that differ between two frames.
QRect changedArea(const QImage& a, const QImage& b, int* count = nullptr) {
  QRect area;
  int changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        area |= QRect(x, y, 1, 1);
        ++changed;
      }
  if (count) *count = changed;
  return area;
}

using Messages = ondrel::testing::ReadyViewerTest<ScriptedViewer>;

// The message shows at the bottom centre at once, and the viewer takes it away by itself once
// its time is up, not before.
TEST_F(Messages, AMessageShowsAndIsGoneAfterItsTime) {
  viewer.updateGL();
  const QImage before = shownFrame(viewer);
  QElapsedTimer clock;
  clock.start();
  viewer.showMessage("Snapshot taken, all is well", 800);
  int changed = 0;
  const QRect area = changedArea(before, shownFrame(viewer), &changed);
  EXPECT_GT(changed, 100);
  EXPECT_GT(area.top(), 340) << "at the bottom";
  EXPECT_NEAR(area.center().x(), 300, 4) << "in the middle";
  EXPECT_EQ(viewer.message(), "Snapshot taken, all is well");

  ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame(viewer) == before; }, 5000)) << "the message never went";
  EXPECT_GE(clock.elapsed(), 800);
  EXPECT_TRUE(viewer.message().isEmpty());
}

// A message goes where the program wrote nothing: not over its line at the bottom; and where
// the window has no such room, in its middle, which is never taken: a message is always shown.
TEST_F(Messages, AMessageNeverCoversTheProgramsText) {
  const QString line = "The program's own line of text, right across the bottom";
  viewer.drawing = [&](ScriptedViewer& v) {
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 0);
    v.drawText(20, 385, line);
    glEnable(GL_LIGHTING);
  };
  viewer.updateGL();
  const QImage before = shownFrame(viewer);
  viewer.showMessage("A message", 60000);
  int changed = 0;
  const QRect area = changedArea(before, shownFrame(viewer), &changed);
  EXPECT_GT(changed, 50);
  EXPECT_LT(area.bottom(), 60) << "moved to the top";

  // Text everywhere a message could go.
  viewer.drawing = [&](ScriptedViewer& v) {
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 0);
    v.drawText(20, 385, line);
    v.drawText(20, 22, line);
    glEnable(GL_LIGHTING);
  };
  viewer.showMessage("", 0);
  const QImage crowded = shownFrame(viewer);
  viewer.showMessage("A message", 60000);
  const QRect middle = changedArea(crowded, shownFrame(viewer), &changed);
  EXPECT_GT(changed, 50) << "no room, and the message is left out";
  EXPECT_NEAR(middle.center().y(), 200, 12) << "in the middle";
  EXPECT_NEAR(middle.center().x(), 300, 4) << "in the middle";
  EXPECT_GT(middle.top(), 40) << "over the program's line at the top";
  EXPECT_LT(middle.bottom(), 360) << "over the program's line at the bottom";
  viewer.showMessage("", 0);
}

// What the library did, said in the window; what it says on the console stays as it was.
struct LibraryMessage {
  const char* name;
  std::function<void(Ondrel&, const QString& folder)> act;
  const char* warning;  // the console's words, word for word; empty for none
};

const LibraryMessage libraryMessages[] = {
    {"SnapshotKey", [](Ondrel& v, const QString&) { QTest::keyClick(&v, Qt::Key_P, Qt::ControlModifier); }, ""},
    {"StateSaved",
     [](Ondrel& v, const QString& folder) {
       v.setStateFileName(QDir(folder).filePath("state.ondrel"));
       QTest::keyClick(&v, Qt::Key_S, Qt::ControlModifier);
     },
     ""},
    {"StateNotWritten",
     [](Ondrel& v, const QString& folder) {
       v.setStateFileName(QDir(folder).filePath("no-such-folder/state.ondrel"));
       QTest::keyClick(&v, Qt::Key_S, Qt::ControlModifier);
     },
     "Ondrel: cannot save the viewer state to "},
    {"StereoFallback", [](Ondrel& v, const QString&) { QTest::keyClick(&v, Qt::Key_S); },
     "Stereo not supported on this display"},
};

class LibraryMessages : public Messages, public ::testing::WithParamInterface<LibraryMessage> {};

TEST_P(LibraryMessages, AreShownInTheWindow) {
  const LibraryMessage& c = GetParam();
  if (QString(c.name) == "StereoFallback" && viewer.quadBufferedStereo()) GTEST_SKIP() << "this display has stereo";
  QTemporaryDir folder;
  viewer.updateGL();
  const QImage before = shownFrame(viewer);
  ondrel::testing::Warnings warnings;
  c.act(viewer, folder.path());
  EXPECT_FALSE(viewer.message().isEmpty());
  int changed = 0;
  const QRect area = changedArea(before, shownFrame(viewer), &changed);
  EXPECT_GT(changed, 100);
  EXPECT_GT(area.top(), 340);
  if (*c.warning) {
    EXPECT_EQ(warnings.containing(c.warning), 1) << warnings.messages.join("\n").toStdString();
    if (QString(c.warning) == "Stereo not supported on this display") EXPECT_EQ(warnings.count(c.warning), 1);
  } else {
    EXPECT_TRUE(warnings.messages.isEmpty()) << warnings.messages.join("\n").toStdString();
  }
  viewer.setStereoDisplay(false);
  viewer.setStateFileName(QString());
}

INSTANTIATE_TEST_SUITE_P(Each, LibraryMessages, ::testing::ValuesIn(libraryMessages),
                         [](const ::testing::TestParamInfo<LibraryMessage>& p) { return std::string(p.param.name); });

// A snapshot is the scene, not the message about the last one; so are the frames of a path.
TEST_F(Messages, SnapshotsLeaveTheMessageOut) {
  viewer.updateGL();
  QTemporaryDir folder;
  ASSERT_TRUE(viewer.saveSnapshot(QDir(folder.path()).filePath("plain.png")));
  viewer.showMessage("Not in the picture", 60000);
  ASSERT_TRUE(viewer.saveSnapshot(QDir(folder.path()).filePath("with-message.png")));
  EXPECT_EQ(QImage(QDir(folder.path()).filePath("plain.png")), QImage(QDir(folder.path()).filePath("with-message.png")));
  EXPECT_EQ(viewer.message(), "Not in the picture");
  // Nor in the frames of a camera path: one key where the camera is, one frame.
  viewer.addKeyToPath(1);
  ASSERT_TRUE(viewer.savePathFrames(1, QDir(folder.path()).filePath("frames"), 10));
  EXPECT_EQ(QImage(QDir(folder.path()).filePath("frames/frame-00000.png")),
            QImage(QDir(folder.path()).filePath("plain.png")));
  viewer.showMessage("", 0);
}

}  // namespace
