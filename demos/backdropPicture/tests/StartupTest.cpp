// What init does: the picture asked for at start (through the real dialog too), the order
// of dialog, help window and messages, the key descriptions and the help text.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "MessageLog.h"
#include "ProbedViewer.h"
#include "ReadyViewer.h"
#include "TestImages.h"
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

void showAndWait(Ondrel& viewer) {
  QVERIFY(ondrel::testing::showReady(viewer));
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

private:
  QTemporaryDir _folder;

private slots:
  void initTestCase() {
    QVERIFY(_folder.isValid());
    QVERIFY(QDir::setCurrent(_folder.path()));
  }

  void initLoadsThePictureThenOpensHelp() {
    MessageLog log;
    ProbedViewer viewer;
    viewer.nextImageFile = testimages::writeQuadrants(_folder.path(), {256, 256}, "png");
    showAndWait(viewer);

    QCOMPARE(viewer.chooserCalls, 1);
    QCOMPARE(viewer.chooserParent, static_cast<QWidget*>(&viewer));
    QVERIFY2(!viewer.helpOpenWhenAsked, "the help window opens only after the dialog");
    // The help opens beside the viewer once the viewer is on screen.
    QTRY_VERIFY(viewer.helpWidget() && viewer.helpWidget()->isVisible());
    QCOMPARE(log.warnings(),
             (QStringList{QString("Loading %1, 256x256 pixels").arg(viewer.nextImageFile), "fin init"}));
    QCOMPARE(viewer.textureSize(), QSize(256, 256));
    QVERIFY(viewer.isBackdropShown());
    const QImage frame = viewer.renderFrame();
    QCOMPARE(frame.pixelColor(4, 4), testimages::topLeft);
  }

  void helpWindowListsTheKeys() {
    ProbedViewer viewer;
    showAndWait(viewer);
    auto* help = qobject_cast<ondrel::HelpWindow*>(viewer.helpWidget());
    QVERIFY(help);
    QCOMPARE(viewer.keyDescription(Qt::Key_L), QString("Loads a new background image"));
    QCOMPARE(viewer.keyDescription(Qt::Key_B), QString("Toggles background display"));
    QVERIFY(help->pageText(1).contains("Loads a new background image"));
    QVERIFY(help->pageText(1).contains("Toggles background display"));
  }

  void cancelAtStartShowsAWhiteBackdrop() {
    MessageLog log;
    ProbedViewer viewer;
    showAndWait(viewer);

    QCOMPARE(log.warnings(), QStringList{"fin init"});
    QVERIFY(viewer.isBackdropShown());
    QCOMPARE(viewer.extentS(), 1.0f);
    QCOMPARE(viewer.extentT(), 1.0f);
    // No picture in the texture: the quad is drawn untextured, in white, the ribbon before it.
    const QImage frame = viewer.renderFrame();
    const QColor white(Qt::white);
    for (const QPoint corner : {QPoint(2, 2), QPoint(597, 2), QPoint(2, 397), QPoint(597, 397)})
      QCOMPARE(frame.pixelColor(corner), white);
    int ribbonPixels = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) ribbonPixels += frame.pixelColor(x, y) != white;
    QVERIFY(ribbonPixels > 5000);
  }

  // The real dialog opens at start; a watchdog reads it and cancels it, so nothing blocks.
  void realDialogAsksForAnImageInTheWorkingFolder() {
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

    MessageLog log;
    Viewer viewer;
    viewerAddress = &viewer;
    showAndWait(viewer);
    watchdog.stop();
    deadline.stop();

    QVERIFY(seen.found);
    QCOMPARE(seen.caption, QString("Select an image"));
    QCOMPARE(seen.directory, QFileInfo(QDir::currentPath()).canonicalFilePath());
    QCOMPARE(seen.filters, QStringList{"Images (*.png *.xpm *.jpg)"});
    QVERIFY(seen.parentIsViewer);
    QCOMPARE(log.warnings(), QStringList{"fin init"});
    // The dialog's event loop ran while the window was being shown; it still opens at its size.
    QCOMPARE(viewer.size(), QSize(600, 400));
    QCOMPARE(viewer.renderFrame().size(), QSize(600, 400));
  }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
