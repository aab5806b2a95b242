// What init does: the picture asked for at start (through the real dialog too), the order
// of dialog, help window and messages, the key descriptions and the help text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include "ProbedViewer.h"
#include "ReadyViewer.h"
#include "TestImages.h"
#include "Warnings.h"
#include "ondrel/HelpWindow.h"

namespace {

// What the file dialog showed when the watchdog found it.
struct SeenDialog {
  bool found = false;
  QString caption;
  QString directory;
  QStringList filters;
  bool parentIsViewer = false;
};

TEST(Startup, InitLoadsThePictureThenOpensHelp) {
  ondrel::testing::Warnings log;
  ProbedViewer viewer;
  viewer.nextImageFile = testimages::writeQuadrants(QDir::currentPath(), {256, 256}, "png");
  ASSERT_TRUE(ondrel::testing::showReady(viewer));

  EXPECT_EQ(viewer.chooserCalls, 1);
  EXPECT_EQ(viewer.chooserParent, static_cast<QWidget*>(&viewer));
  EXPECT_FALSE(viewer.helpOpenWhenAsked) << "the help window opens only after the dialog";
  // The help opens beside the viewer once the viewer is on screen.
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.helpWidget() && viewer.helpWidget()->isVisible(); }, 30000));
  EXPECT_EQ(log.own(),
           (QStringList{QString("Loading %1, 256x256 pixels").arg(viewer.nextImageFile), "fin init"}));
  EXPECT_EQ(viewer.textureSize(), QSize(256, 256));
  EXPECT_TRUE(viewer.isBackdropShown());
  const QImage frame = viewer.renderFrame();
  EXPECT_EQ(frame.pixelColor(4, 4), testimages::topLeft);
}

TEST(Startup, HelpWindowListsTheKeys) {
  ProbedViewer viewer;
  ASSERT_TRUE(ondrel::testing::showReady(viewer));
  auto* help = qobject_cast<ondrel::HelpWindow*>(viewer.helpWidget());
  ASSERT_TRUE(help);
  EXPECT_EQ(viewer.keyDescription(Qt::Key_L), QString("Loads a new background image"));
  EXPECT_EQ(viewer.keyDescription(Qt::Key_B), QString("Toggles background display"));
  EXPECT_TRUE(help->pageText(1).contains("Loads a new background image"));
  EXPECT_TRUE(help->pageText(1).contains("Toggles background display"));
}

TEST(Startup, CancelAtStartShowsAWhiteBackdrop) {
  ondrel::testing::Warnings log;
  ProbedViewer viewer;
  ASSERT_TRUE(ondrel::testing::showReady(viewer));

  EXPECT_EQ(log.own(), QStringList{"fin init"});
  EXPECT_TRUE(viewer.isBackdropShown());
  EXPECT_EQ(viewer.extentS(), 1.0f);
  EXPECT_EQ(viewer.extentT(), 1.0f);
  // No picture in the texture: the quad is drawn untextured, in white, the ribbon before it.
  const QImage frame = viewer.renderFrame();
  const QColor white(Qt::white);
  for (const QPoint corner : {QPoint(2, 2), QPoint(597, 2), QPoint(2, 397), QPoint(597, 397)})
    EXPECT_EQ(frame.pixelColor(corner), white);
  int ribbonPixels = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) ribbonPixels += frame.pixelColor(x, y) != white;
  EXPECT_TRUE(ribbonPixels > 5000);
}

// The real dialog opens at start; a watchdog reads it and cancels it, so nothing blocks.
TEST(Startup, RealDialogAsksForAnImageInTheWorkingFolder) {
  SeenDialog seen;
  Viewer* viewerAddress = nullptr;
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen.found = true;
    seen.caption = dialog->windowTitle();
    seen.directory = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
    seen.filters = dialog->nameFilters();
    seen.parentIsViewer = dialog->parentWidget() == viewerAddress;
    dialog->reject();
  });
  watchdog.start(50);
  // Should the dialog never be found, fail the run rather than wait for a user.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    qFatal("the file dialog was not found within 30 s");
  });
  deadline.start(30000);

  ondrel::testing::Warnings log;
  Viewer viewer;
  viewerAddress = &viewer;
  ASSERT_TRUE(ondrel::testing::showReady(viewer));
  watchdog.stop();
  deadline.stop();

  EXPECT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, QString("Select an image"));
  EXPECT_EQ(seen.directory, QFileInfo(QDir::currentPath()).canonicalFilePath());
  EXPECT_EQ(seen.filters, QStringList{"Images (*.png *.xpm *.jpg)"});
  EXPECT_TRUE(seen.parentIsViewer);
  EXPECT_EQ(log.own(), QStringList{"fin init"});
  // The dialog's event loop ran while the window was being shown; it still opens at its size.
  EXPECT_EQ(viewer.size(), QSize(600, 400));
  EXPECT_EQ(viewer.renderFrame().size(), QSize(600, 400));
}

}  // namespace
