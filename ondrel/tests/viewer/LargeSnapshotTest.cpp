// Snapshots larger than the window: drawn off screen at a scale, in tiles where asked, with a
// transparent background where asked; and the snapshot key with Shift held.
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <cmath>

#include "ReadyViewerTest.h"
#include "ScriptedViewer.h"
#include "Warnings.h"
#include "ondrel/HelpWindow.h"

namespace {

// Flat shapes in clear colours, with the program's text and a screen-space bar: what a scaled
// picture must show at the same places.
void drawScene(ScriptedViewer& v) {
  glDisable(GL_LIGHTING);
  glColor3f(0.9f, 0.6f, 0.1f);
  glBegin(GL_QUADS);
  glVertex3f(-0.6f, -0.4f, 0.0f);
  glVertex3f(0.2f, -0.4f, 0.0f);
  glVertex3f(0.2f, 0.4f, 0.0f);
  glVertex3f(-0.6f, 0.4f, 0.0f);
  glEnd();
  glColor3f(0.2f, 0.4f, 1.0f);
  glBegin(GL_TRIANGLES);
  glVertex3f(0.1f, -0.7f, 0.5f);
  glVertex3f(0.9f, -0.2f, -0.3f);
  glVertex3f(0.4f, 0.8f, 0.1f);
  glEnd();
  v.startScreenCoordinatesSystem(true);
  glColor3f(0.1f, 0.8f, 0.2f);
  glRecti(20, 20, 140, 44);
  v.stopScreenCoordinatesSystem();
  glColor3f(1.0f, 1.0f, 1.0f);
  v.drawText(30, 30, "Scaled text 0123");
  glEnable(GL_LIGHTING);
}

class LargeSnapshot : public ondrel::testing::ReadyViewerTest<ScriptedViewer> {
protected:
  void SetUp() override {
    ondrel::testing::ReadyViewerTest<ScriptedViewer>::SetUp();
    viewer.drawing = drawScene;
    viewer.setAxisIsDrawn(true);
    viewer.updateGL();
  }
  QImage snapshot(qreal scale, const QString& name = "big.png") {
    const QString path = QDir(folder.path()).filePath(name);
    if (!viewer.saveSnapshot(path, scale)) return {};
    return QImage(path);
  }
  QTemporaryDir folder;
};

int largestDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                   std::abs(qAlpha(a) - qAlpha(b))});
}

// Four times the window's size, and the window's frame when brought back down to it: edges
// and glyphs differ by their smoothing, nothing else.
TEST_F(LargeSnapshot, FourTimesTheWindowIsItsFrameScaled) {
  const QImage frame = viewer.renderFrame().convertToFormat(QImage::Format_RGB32);
  const QImage big = snapshot(4);
  ASSERT_EQ(big.size(), QSize(2400, 1600));
  const QImage down = big.convertToFormat(QImage::Format_RGB32).scaled(600, 400, Qt::IgnoreAspectRatio,
                                                                        Qt::SmoothTransformation);
  int far = 0;
  long total = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) {
      const int d = largestDifference(frame.pixel(x, y), down.pixel(x, y));
      total += d;
      far += d > 60;
    }
  EXPECT_LT(far, 600 * 400 / 100) << "pixels far from the window's";
  EXPECT_LT(double(total) / (600 * 400), 4.0) << "mean difference";
  // Inside the square, the triangle and the bar the colours are the same.
  for (const QPoint p : {QPoint(200, 200), QPoint(400, 230), QPoint(100, 360)})
    EXPECT_EQ(big.pixel(p * 4 + QPoint(1, 1)), frame.pixel(p)) << p.x() << "," << p.y();
}

// Tiles of any size, the last ones cut short, put together are the picture drawn as one (a
// BMP is drawn whole in memory; a PNG is drawn and written a band of tiles at a time).
TEST_F(LargeSnapshot, SmallTilesMakeTheSamePictureAsOne) {
  const QImage whole = snapshot(3, "whole.bmp").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(whole.size(), QSize(1800, 1200));
  for (const int side : {0, 512, 333}) {
    viewer.setSnapshotTileSize(side);
    const QImage tiled = snapshot(3, QStringLiteral("tiled-%1.png").arg(side));
    ASSERT_EQ(tiled.size(), whole.size());
    int differ = 0;
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x) differ += largestDifference(whole.pixel(x, y), tiled.pixel(x, y)) > 2;
    EXPECT_LE(differ, whole.width() * whole.height() / 2000) << "tiles of " << side;
  }
  viewer.setSnapshotTileSize(0);
}

// A snapshot that takes a while shows a wait cursor and its progress in the window while it is
// drawn, the window kept painted (timers run) between its bands of tiles.
TEST_F(LargeSnapshot, ALongSnapshotShowsAWaitCursorAndItsProgress) {
  // A scene slow to draw, in many tiles: well over half a second in all.
  viewer.drawing = [](ScriptedViewer& v) {
    QThread::msleep(40);
    drawScene(v);
  };
  viewer.setSnapshotTileSize(400);
  bool busySeen = false, progressSeen = false;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    busySeen = busySeen || (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
    progressSeen = progressSeen || viewer.message().contains("%");
  });
  sampler.start(5);
  const QImage big = snapshot(4);
  sampler.stop();
  EXPECT_EQ(big.size(), QSize(2400, 1600));
  EXPECT_TRUE(busySeen) << "no wait cursor, or the window froze";
  EXPECT_TRUE(progressSeen) << "no progress shown";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(viewer.message().contains("%"));
  viewer.setSnapshotTileSize(0);
}

// Transparent where nothing is drawn, opaque where the scene is; the background colour when
// the setting is off.
TEST_F(LargeSnapshot, ATransparentBackgroundHasAlphaZeroWhereNothingIsDrawn) {
  viewer.setTransparentSnapshotBackground(true);
  const QImage clear = snapshot(2, "clear.png");
  ASSERT_EQ(clear.size(), QSize(1200, 800));
  EXPECT_TRUE(clear.hasAlphaChannel());
  EXPECT_EQ(qAlpha(clear.pixel(1150, 40)), 0);
  EXPECT_EQ(qAlpha(clear.pixel(600, 790)), 0);
  EXPECT_EQ(clear.pixel(400, 400), qRgba(230, 153, 26, 255)) << "the square";
  viewer.setTransparentSnapshotBackground(false);
  const QImage filled = snapshot(2, "filled.png");
  EXPECT_EQ(filled.pixel(1150, 40), viewer.backgroundColor().rgb());
}

// Ctrl+Shift+P saves at four times the window's size; the keyboard page says so.
TEST_F(LargeSnapshot, TheSnapshotKeyWithShiftSavesAtFourTimesTheSize) {
  const QString program = QCoreApplication::applicationName();
  for (int n = 0; n < 3; ++n) QFile::remove(QStringLiteral("%1-%2.png").arg(program).arg(n, 4, 10, QLatin1Char('0')));
  QTest::keyClick(&viewer, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&viewer, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(QImage(program + "-0000.png").size(), QSize(2400, 1600));
  EXPECT_EQ(QImage(program + "-0001.png").size(), QSize(600, 400));

  viewer.help();
  auto* help = qobject_cast<ondrel::HelpWindow*>(viewer.helpWidget());
  ASSERT_NE(help, nullptr);
  auto* page = qobject_cast<QTextBrowser*>(help->widget(1));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->toPlainText().contains(QString::fromUtf8("snapshot at 4× the window's size")))
      << page->toPlainText().toStdString();
}

// A scale of nothing, less or too much is refused with a warning; the window is left as it was.
TEST_F(LargeSnapshot, AScaleOutOfRangeIsRefused) {
  const QImage before = viewer.renderFrame();
  for (const qreal scale : {0.0, -2.0, std::nan(""), 1e6}) {
    ondrel::testing::Warnings warnings;
    EXPECT_FALSE(viewer.saveSnapshot(QDir(folder.path()).filePath("refused.png"), scale)) << scale;
    EXPECT_EQ(warnings.containing("Ondrel: cannot save a snapshot to"), 1) << scale;
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("refused.png")));
  }
  EXPECT_EQ(viewer.renderFrame(), before);
  // A small one is fine: half the window's size.
  EXPECT_EQ(snapshot(0.5, "half.png").size(), QSize(300, 200));
}

}  // namespace
