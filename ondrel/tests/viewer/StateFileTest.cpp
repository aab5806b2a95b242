// The state file: written when the window closes, read back by restoreStateFromFile().
#include <QDir>
#include <QFile>

#include "ReadyViewer.h"
#include "ViewerFixture.h"
#include "Warnings.h"

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// The file is removed before the viewer is created and named, so no test finds a file left behind
// by another.
class StateFileTest : public ViewerTest {
protected:
  void SetUp() override {
    QFile::remove(QStringLiteral(".statefile.ondrel"));
    ViewerTest::SetUp();
    viewer->setStateFileName(QStringLiteral(".statefile.ondrel"));
  }
  // A fresh, unshown viewer on the same file name stands in for the next run of the program. Its
  // camera keeps its defaults until restoreStateFromFile() is called.
  std::unique_ptr<CountingViewer> secondViewer() {
    auto other = std::make_unique<CountingViewer>();
    other->setStateFileName(QStringLiteral(".statefile.ondrel"));
    return other;
  }
};

// Both drags move the camera off its start, so the next viewer's default position differs from the
// saved one. The FPS display is never turned on, so it must also come back off.
TEST_F(StateFileTest, ClosingSavesThePoseAndOptionsAndTheNextRunRestoresThem) {
  drag(Qt::LeftButton, QPoint(300, 200), QPoint(380, 150));
  drag(Qt::RightButton, QPoint(300, 200), QPoint(320, 210));
  viewer->setAxisIsDrawn(true);
  viewer->setGridIsDrawn(true);
  const Vec position = viewer->camera()->position();
  const Quaternion orientation = viewer->camera()->orientation();
  viewer->close();
  ASSERT_TRUE(QFile::exists(".statefile.ondrel"));

  auto next = secondViewer();
  EXPECT_NE(next->camera()->position(), position);
  EXPECT_TRUE(next->restoreStateFromFile());
  EXPECT_NEAR((next->camera()->position() - position).norm(), 0.0f, 1e-6f);
  EXPECT_NEAR((next->camera()->orientation().inverse() * orientation).angle(), 0.0, 1e-6);
  EXPECT_TRUE(next->axisIsDrawn());
  EXPECT_TRUE(next->gridIsDrawn());
  EXPECT_FALSE(next->FPSIsDisplayed());
}

TEST_F(StateFileTest, AMissingFileIsNormalAndSilent) {
  ondrel::testing::Warnings warnings;
  EXPECT_FALSE(viewer->restoreStateFromFile());
  EXPECT_TRUE(warnings.messages.isEmpty());
}

TEST_F(StateFileTest, ADamagedFileWarnsOnceAndKeepsTheDefaults) {
  // The cases are an empty file, a line cut short at two of three coordinates, raw bytes
  // containing a zero byte, and non-numeric coordinates. The length 10 makes QByteArray keep the
  // bytes past the zero. Each case must give exactly one warning naming the file and must leave
  // the defaults untouched.
  const QByteArray damaged[] = {"", "# Ondrel viewer state\nversion 1\ncameraPosition 1 2",
                                QByteArray("\xff\xfe\x00garbage", 10), "cameraPosition a b c\n"};
  for (const QByteArray& content : damaged) {
    QFile file(".statefile.ondrel");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    auto next = secondViewer();
    const Vec defaultPosition = next->camera()->position();
    ondrel::testing::Warnings warnings;
    EXPECT_FALSE(next->restoreStateFromFile());
    ASSERT_EQ(warnings.messages.size(), 1) << content.toStdString();
    EXPECT_TRUE(warnings.messages[0].contains(".statefile.ondrel"));
    EXPECT_EQ(next->camera()->position(), defaultPosition);
    EXPECT_FALSE(next->axisIsDrawn());
  }
}

// If the save only overwrote the start of the file, the leftover filler would make the restore
// fail or warn. Listing files before and after, hidden ones included, shows the save leaves no
// extra file in the directory.
TEST_F(StateFileTest, SavingReplacesTheWholeFileAndLeavesNothingElse) {
  QFile old(".statefile.ondrel");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(QByteArray(5000, 'x'));  // longer than any state: a partial overwrite would show
  old.close();
  const QStringList before = QDir().entryList(QDir::Files | QDir::Hidden);
  ASSERT_TRUE(viewer->saveStateToFile());
  EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), before);
  auto next = secondViewer();
  ondrel::testing::Warnings warnings;
  EXPECT_TRUE(next->restoreStateFromFile());
  EXPECT_TRUE(warnings.messages.isEmpty());
}

// A save to a folder that does not exist returns false and gives exactly one warning, without
// stopping the test.
TEST_F(StateFileTest, AnUnwritablePlaceWarnsAndKeepsGoing) {
  viewer->setStateFileName(QStringLiteral("no-such-folder/state.ondrel"));
  ondrel::testing::Warnings warnings;
  EXPECT_FALSE(viewer->saveStateToFile());
  EXPECT_EQ(warnings.messages.size(), 1);
}

// Closing tries once, and says where and why; the destructor does not try again.
TEST_F(StateFileTest, AnUnwritablePlaceIsWarnedAboutOnceOnCloseWithTheFullPath) {
  // close() makes the one save attempt, and reset() destroys the viewer without adding a second
  // warning. The warning must carry the absolute path, and it must not contain empty parentheses
  // standing in for a missing reason.
  viewer->setStateFileName(QStringLiteral("no-such-folder/state.ondrel"));
  ondrel::testing::Warnings warnings;
  viewer->close();
  viewer.reset();
  ASSERT_EQ(warnings.messages.size(), 1);
  EXPECT_TRUE(warnings.messages[0].contains(QDir::current().absoluteFilePath("no-such-folder/state.ondrel")))
      << warnings.messages[0].toStdString();
  EXPECT_FALSE(warnings.messages[0].contains("()")) << "no reason given";
}

// Every file the viewer writes reads back, however long its paths: 700 keys are some 60 KB.
TEST_F(StateFileTest, APathOfSevenHundredKeysReadsBack) {
  // Each key stores the camera position at that moment, with x stepping by 0.001. Key 699 is
  // therefore at x = 0.001 × 699, and the exact comparison checks that the value survives the
  // write and read unchanged.
  for (int i = 0; i < 700; ++i) {
    viewer->camera()->setPosition(Vec(0.001f * float(i), 0.5f, 3.0f));
    viewer->addKeyToPath(7);
  }
  ASSERT_TRUE(viewer->saveStateToFile());
  auto next = secondViewer();
  ondrel::testing::Warnings warnings;
  EXPECT_TRUE(next->restoreStateFromFile());
  EXPECT_TRUE(warnings.messages.isEmpty()) << warnings.messages.join("\n").toStdString();
  ASSERT_EQ(next->camera()->path(7).keyCount(), 700);
  EXPECT_EQ(next->camera()->path(7).keys()[699].pose.position, Vec(0.001f * 699.0f, 0.5f, 3.0f));
}

// Returns an empty QByteArray when the file cannot be opened, so a deleted file compares unequal
// to any non-empty content.
QByteArray contentOf(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file the viewer could not read whole stays as it was, however often the viewer saves, and
// the window says so; what a newer version's file holds that this version knows is restored.
struct UnreadableFile {
  // Becomes the suffix of the generated test name.
  const char* name;
  // Written to the state file byte for byte before the viewer reads it.
  QByteArray content;
  // The value restoreStateFromFile() must return. When it is true, the known entries must also be
  // applied.
  bool restores;
};

class UnreadableStateFile : public StateFileTest, public ::testing::WithParamInterface<UnreadableFile> {};

TEST_P(UnreadableStateFile, IsNeverSavedOverAndTheWindowSaysSo) {
  {
    QFile file(".statefile.ondrel");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().content);
  }
  auto next = secondViewer();
  // The viewer is shown before restoring, because the test checks the message the window displays.
  ASSERT_TRUE(ondrel::testing::showReady(*next));
  EXPECT_EQ(next->restoreStateFromFile(), GetParam().restores);
  EXPECT_TRUE(next->message().contains("kept")) << next->message().toStdString();
  if (GetParam().restores) {
    EXPECT_EQ(next->camera()->position(), Vec(0, 0, 3));
    EXPECT_TRUE(next->gridIsDrawn());
    EXPECT_EQ(next->camera()->path(2).keyCount(), 2);
  }
  next->setAxisIsDrawn(true);
  // Saving is refused while the unread file is in place, and closing and destroying the viewer
  // leave it untouched. Its bytes must still equal what was written.
  EXPECT_FALSE(next->saveStateToFile());
  EXPECT_TRUE(next->message().contains("not saved")) << next->message().toStdString();
  next->close();
  next.reset();
  EXPECT_EQ(contentOf(".statefile.ondrel"), GetParam().content);
  // Moved away by the user, the way is free again.
  QFile::remove(".statefile.ondrel");
  auto third = secondViewer();
  EXPECT_TRUE(third->saveStateToFile());
}

// The %1 placeholder is replaced with the version number. Path 2 has two keys, and the grid is on
// while the axis is off, so a restore can be told apart from the defaults.
const QByteArray knownEntries =
    "# Ondrel viewer state\nversion %1\ncameraPosition 0 0 3\ncameraOrientation 0 0 0 1\nfieldOfView 0.7\n"
    "sceneRadius 1\nsceneCenter 0 0 0\naxisIsDrawn 0\ngridIsDrawn 1\nfpsIsDisplayed 0\nstereo 0\n"
    "cameraPath 2 0 1\ncameraPathKey 2 0 0 0 3 0 0 0 1\ncameraPathKey 2 1 1 0 3 0 0 0 1\n";

// The newerVersion case adds an entry this code does not know: the known entries are restored and
// the call returns true. The damaged case ends in a path key with too few fields, and the call
// returns false.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableStateFile,
    ::testing::Values(UnreadableFile{"newerVersion", QByteArray(knownEntries).replace("%1", "3") + "lensShift 0.25 0.5\n", true},
                      UnreadableFile{"damaged", QByteArray(knownEntries).replace("%1", "1") + "cameraPathKey 2 0.5\n", false}),
    [](const ::testing::TestParamInfo<UnreadableFile>& p) { return std::string(p.param.name); });

}  // namespace
