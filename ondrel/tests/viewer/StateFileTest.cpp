// The state file: written when the window closes, read back by restoreStateFromFile().
#include <QDir>
#include <QFile>

#include "ViewerFixture.h"
#include "Warnings.h"

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

class StateFileTest : public ViewerTest {
protected:
  void SetUp() override {
    QFile::remove(QStringLiteral(".statefile.ondrel"));
    ViewerTest::SetUp();
    viewer->setStateFileName(QStringLiteral(".statefile.ondrel"));
  }
  std::unique_ptr<CountingViewer> secondViewer() {
    auto other = std::make_unique<CountingViewer>();
    other->setStateFileName(QStringLiteral(".statefile.ondrel"));
    return other;
  }
};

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

TEST_F(StateFileTest, AnUnwritablePlaceWarnsAndKeepsGoing) {
  viewer->setStateFileName(QStringLiteral("no-such-folder/state.ondrel"));
  ondrel::testing::Warnings warnings;
  EXPECT_FALSE(viewer->saveStateToFile());
  EXPECT_EQ(warnings.messages.size(), 1);
}

// Closing tries once, and says where and why; the destructor does not try again.
TEST_F(StateFileTest, AnUnwritablePlaceIsWarnedAboutOnceOnCloseWithTheFullPath) {
  viewer->setStateFileName(QStringLiteral("no-such-folder/state.ondrel"));
  ondrel::testing::Warnings warnings;
  viewer->close();
  viewer.reset();
  ASSERT_EQ(warnings.messages.size(), 1);
  EXPECT_TRUE(warnings.messages[0].contains(QDir::current().absoluteFilePath("no-such-folder/state.ondrel")))
      << warnings.messages[0].toStdString();
  EXPECT_FALSE(warnings.messages[0].contains("()")) << "no reason given";
}

}  // namespace
