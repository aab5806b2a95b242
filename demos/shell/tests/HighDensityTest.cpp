// The ribbon viewer on a high-density screen: CTest runs this program at QT_SCALE_FACTOR 1, 1.5
// and 2. The framebuffer then has 1.5 or 2 device pixels per widget pixel, while the window,
// the mouse and the camera keep widget pixels: the scene must still fill the window, a double
// click must find the point under the cursor, text must be drawn at the screen's resolution
// and snapshots must have the framebuffer's size.
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "HelixRibbon.h"
#include "ReadyViewer.h"
#include "UserInput.h"
#include "ondrel/Ondrel.h"

namespace {

class RibbonViewer : public Ondrel {
public:
  // Drawn after the ribbon; picking sees names drawn by naming.
  std::function<void(RibbonViewer&)> overlay = [](RibbonViewer&) {};
  std::function<void(RibbonViewer&)> naming = [](RibbonViewer&) {};

protected:
  void draw() override {
    drawHelixRibbon();
    overlay(*this);
  }
  void drawWithNames() override { naming(*this); }
};

const QSize windowSize(600, 400);

// The scale this run was started with.
double requestedScale() {
  const QByteArray value = qgetenv("QT_SCALE_FACTOR");
  return value.isEmpty() ? 1.0 : value.toDouble();
}

bool isBackground(const RibbonViewer& viewer, QRgb pixel) { return pixel == viewer.backgroundColor().rgb(); }

// The share of the frame's pixels the scene covers, and where its pixels lie, as fractions of
// the frame's width and height.
struct Coverage {
  double fraction = 0.0;
  QRectF extent;
};

Coverage coverageOf(const RibbonViewer& viewer, const QImage& frame) {
  long covered = 0;
  int left = frame.width(), right = -1, top = frame.height(), bottom = -1;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      if (isBackground(viewer, frame.pixel(x, y))) continue;
      ++covered;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  const double w = frame.width(), h = frame.height();
  return {double(covered) / (w * h), QRectF(QPointF(left / w, top / h), QPointF((right + 1) / w, (bottom + 1) / h))};
}

// Child mode: the ribbon's coverage at this process's scale, printed for the parent.
int printCoverage() {
  RibbonViewer viewer;
  viewer.setStateFileName("coverage.state");
  if (!ondrel::testing::showReady(viewer, windowSize)) return 2;
  const Coverage c = coverageOf(viewer, viewer.renderFrame());
  std::printf("%.9f %.9f %.9f %.9f %.9f\n", c.fraction, c.extent.left(), c.extent.top(), c.extent.right(),
              c.extent.bottom());
  return 0;
}

// The same program at scale 1.
Coverage coverageAtScaleOne(const QString& program) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_SCALE_FACTOR", "1");
  child.setProcessEnvironment(environment);
  child.start(program, {"--print-coverage"});
  if (!child.waitForFinished(60000) || child.exitCode() != 0) return {};
  const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
  if (numbers.size() != 5) return {};
  return {numbers[0].toDouble(),
          QRectF(QPointF(numbers[1].toDouble(), numbers[2].toDouble()), QPointF(numbers[3].toDouble(), numbers[4].toDouble()))};
}

QString programPath;

class HighDensity : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ondrel::testing::showReady(viewer, windowSize));
    ratio = viewer.devicePixelRatioF();
    // The run really is at the scale CTest asked for.
    ASSERT_DOUBLE_EQ(ratio, requestedScale());
  }
  RibbonViewer viewer;
  double ratio = 1.0;
};

TEST_F(HighDensity, SnapshotsHaveTheWindowsSizeInDevicePixels) {
  const QSize device(qRound(600 * ratio), qRound(400 * ratio));
  EXPECT_EQ(viewer.deviceSize(), device);
  EXPECT_EQ(viewer.renderFrame().size(), device);
  ASSERT_TRUE(viewer.saveSnapshot("snapshot.png"));
  EXPECT_EQ(QImage("snapshot.png").size(), device);
}

TEST_F(HighDensity, TheRibbonCoversTheSameShareOfTheWindowAsAtScaleOne) {
  const Coverage here = coverageOf(viewer, viewer.renderFrame());
  const Coverage one = coverageAtScaleOne(programPath);
  ASSERT_GT(one.fraction, 0.05) << "the run at scale 1 gave no coverage";
  EXPECT_NEAR(here.fraction, one.fraction, 0.03 * one.fraction);
  // Within a widget pixel of the same place on every side.
  const double pixelX = 1.0 / 600, pixelY = 1.0 / 400;
  EXPECT_NEAR(here.extent.left(), one.extent.left(), pixelX);
  EXPECT_NEAR(here.extent.right(), one.extent.right(), pixelX);
  EXPECT_NEAR(here.extent.top(), one.extent.top(), pixelY);
  EXPECT_NEAR(here.extent.bottom(), one.extent.bottom(), pixelY);
}

// A double click on the ribbon: the pivot becomes the point drawn under the cursor, so it
// projects back onto the place clicked.
TEST_F(HighDensity, ADoubleClickPutsThePivotOnTheRibbonWhereClicked) {
  const QImage frame = viewer.renderFrame();
  // A ribbon pixel well inside the ribbon, on the lower right of the frame, in device pixels.
  QPoint device(-1, -1);
  const int row = int(frame.height() * 0.75);
  for (int x = frame.width() / 2; x < frame.width() - 3 && device.x() < 0; ++x) {
    bool inside = true;
    for (int d = -3; d <= 3; ++d) inside = inside && !isBackground(viewer, frame.pixel(x + d, row));
    if (inside) device = QPoint(x, row);
  }
  ASSERT_GE(device.x(), 0) << "no ribbon on row " << row;
  // The click comes in widget pixels; at 1.5 that is a fraction of one.
  const QPointF click(device.x() / ratio, device.y() / ratio);

  using ondrel::testing::sendMouse;
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
    const bool down = type != QEvent::MouseButtonRelease;
    sendMouse(&viewer, type, click, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton);
  }

  const ondrel::Camera& camera = *viewer.camera();
  const ondrel::Vec pivot = camera.pivotPoint();
  EXPECT_GT((pivot - camera.sceneCenter()).norm(), 0.05f) << "the pivot did not move";
  const ondrel::Vec onScreen = camera.projectedCoordinatesOf(pivot);
  EXPECT_NEAR(onScreen.x, click.x(), 0.01);
  EXPECT_NEAR(onScreen.y, click.y(), 0.01);
  // On the ribbon: within its radius of the axis and between its lowest and highest points.
  EXPECT_LE(std::hypot(pivot.x, pivot.z), 1.0f + 1e-3f);
  EXPECT_GE(pivot.y, -0.5f - 1e-3f);
  EXPECT_LE(pivot.y, 0.55f);
}

// Picking: a small square in the middle is found at its centre and missed two widget pixels
// beyond its edge, where a region measured in the wrong pixels would still reach it.
TEST_F(HighDensity, SelectionFindsTheNameUnderThePointInWidgetPixels) {
  viewer.naming = [](RibbonViewer&) {
    glPushName(7);
    glBegin(GL_QUADS);
    glVertex3f(-0.1f, -0.1f, 0.0f);
    glVertex3f(0.1f, -0.1f, 0.0f);
    glVertex3f(0.1f, 0.1f, 0.0f);
    glVertex3f(-0.1f, 0.1f, 0.0f);
    glEnd();
    glPopName();
  };
  const ondrel::Camera& camera = *viewer.camera();
  const ondrel::Vec centre = camera.projectedCoordinatesOf(ondrel::Vec(0, 0, 0));
  const ondrel::Vec corner = camera.projectedCoordinatesOf(ondrel::Vec(0.1f, -0.1f, 0));
  viewer.select(QPoint(int(centre.x), int(centre.y)));
  EXPECT_EQ(viewer.selectedName(), 7);
  viewer.select(QPoint(int(std::ceil(corner.x)) + 3, int(centre.y)));
  EXPECT_EQ(viewer.selectedName(), -1);
  viewer.select(QPoint(int(std::ceil(corner.x)) - 2, int(centre.y)));
  EXPECT_EQ(viewer.selectedName(), 7);
}

// Overlay text: at its place, and as sharp as QPainter draws it at this scale, pixel for pixel.
TEST_F(HighDensity, OverlayTextIsDrawnAtTheScreensResolutionInItsPlace) {
  const QString text = QStringLiteral("Quartz gyph 0123");
  QFont font;
  font.setPointSize(14);
  viewer.overlay = [&](RibbonViewer& v) {
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 1.0f, 0.0f);
    v.drawText(20, 40, text, font);
    glEnable(GL_LIGHTING);
  };
  const QImage frame = viewer.renderFrame().convertToFormat(QImage::Format_RGB32);

  // The same text as QPainter draws it onto the background at this scale.
  QImage expected(frame.size(), QImage::Format_RGB32);
  expected.setDevicePixelRatio(ratio);
  expected.fill(viewer.backgroundColor());
  {
    QPainter painter(&expected);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(QPointF(20, 40), text);
  }
  const QRectF ink = QFontMetricsF(font).boundingRect(text).translated(20, 40);
  const QRect region(int(ink.left() * ratio) - 2, int(ink.top() * ratio) - 2, int(ink.width() * ratio) + 4,
                     int(ink.height() * ratio) + 4);
  // Edge pixels may differ by the rounding of 8-bit coverage; a text drawn at another scale and
  // stretched, or shifted by a pixel, differs by far more in many more.
  int textPixels = 0, differing = 0, worst = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x) {
      const QRgb want = expected.pixel(x, y), got = frame.pixel(x, y);
      if (want == viewer.backgroundColor().rgb() && got == want) continue;
      ++textPixels;
      const int error = std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                                  std::abs(qBlue(want) - qBlue(got))});
      differing += error > 8;
      worst = std::max(worst, error);
    }
  EXPECT_GT(textPixels, int(100 * ratio * ratio));
  EXPECT_LE(differing, textPixels / 100) << "of " << textPixels << " text pixels; the worst is off by " << worst;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QTemporaryDir workingDirectory;
  if (!workingDirectory.isValid() || !QDir::setCurrent(workingDirectory.path())) return 2;
  if (argc > 1 && QByteArray(argv[1]) == "--print-coverage") return printCoverage();
  programPath = QCoreApplication::applicationFilePath();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
