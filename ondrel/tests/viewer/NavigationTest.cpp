// Finding one's way: zoom toward the cursor, the fit key and the double click, the pivot,
// snapshots and the frame time display, through real mouse and key events.
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <cmath>

#include "ReadyViewerTest.h"
#include "ScriptedViewer.h"
#include "UserInput.h"

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// A flat square of half-size size in the z = 0 plane, through the scene centre and facing
// the camera's start position.
void drawSquare(float size) {
  glDisable(GL_LIGHTING);
  glColor3f(0.9f, 0.6f, 0.1f);
  glBegin(GL_QUADS);
  glVertex3f(-size, -size, 0.0f);
  glVertex3f(size, -size, 0.0f);
  glVertex3f(size, size, 0.0f);
  glVertex3f(-size, size, 0.0f);
  glEnd();
  glEnable(GL_LIGHTING);
}

int sceneTexels(const QImage& frame, const QColor& background) {
  int count = 0;
  for (int y = 0; y < frame.height(); y += 2)
    for (int x = 0; x < frame.width(); x += 2) count += frame.pixel(x, y) != background.rgb();
  return count;
}

void doubleClick(QWidget* widget, const QPoint& at) {
  using ondrel::testing::sendMouse;
  sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  sendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class Navigation : public ondrel::testing::ReadyViewerTest<ScriptedViewer> {
protected:
  // A square larger than the view, or one small enough to leave background around it.
  void showSquare(float size) {
    viewer.drawing = [size](ScriptedViewer&) { drawSquare(size); };
    viewer.updateGL();
  }
  float pivotDepth() const { return -viewer.camera()->cameraCoordinatesOf(viewer.camera()->pivotPoint()).z; }
};

TEST_F(Navigation, ZoomGoesTowardThePointUnderTheCursor) {
  showSquare(3.0f);
  const ondrel::Camera& camera = *viewer.camera();
  const QPoint cursor(120, 90);
  const Vec onSquare = camera.unprojectedCoordinatesOf(
      Vec(float(cursor.x()), float(cursor.y()), camera.projectedCoordinatesOf(camera.pivotPoint()).z));
  ASSERT_NEAR(onSquare.z, 0.0f, 1e-4f);
  const float depth = pivotDepth();

  ondrel::testing::turnWheel(&viewer, 3 * 120, Qt::NoModifier, cursor);

  const Vec after = camera.projectedCoordinatesOf(onSquare);
  EXPECT_NEAR(after.x, cursor.x(), 0.5f);
  EXPECT_NEAR(after.y, cursor.y(), 0.5f);
  EXPECT_LT(pivotDepth(), 0.8f * depth);
}

TEST_F(Navigation, OverTheBackgroundTheZoomGoesTowardThePivot) {
  showSquare(0.2f);
  const ondrel::Camera& camera = *viewer.camera();
  ondrel::testing::turnWheel(&viewer, 3 * 120, Qt::NoModifier, QPoint(40, 40));
  const Vec pivot = camera.projectedCoordinatesOf(camera.pivotPoint());
  EXPECT_NEAR(pivot.x, 300.0f, 0.5f);
  EXPECT_NEAR(pivot.y, 200.0f, 0.5f);
}

// The ways back from a lost view: the fit key and a double click on the background.
struct WayBack {
  const char* name;
  void (*take)(QWidget*);
};

class LostView : public Navigation, public ::testing::WithParamInterface<WayBack> {};

TEST_P(LostView, ComesBackWithTheSceneCentreAsThePivot) {
  showSquare(0.3f);
  ondrel::Camera& camera = *viewer.camera();
  camera.setPivotPoint(Vec(5, 5, 5));
  // Turned round and walked off: nothing of the scene in view.
  camera.setOrientation(Quaternion(Vec(0, 1, 0), M_PI));
  camera.setPosition(Vec(4, 0, 9));
  ASSERT_EQ(sceneTexels(viewer.renderFrame(), viewer.backgroundColor()), 0);

  GetParam().take(&viewer);

  EXPECT_GT(sceneTexels(viewer.renderFrame(), viewer.backgroundColor()), 100);
  EXPECT_EQ(camera.pivotPoint(), camera.sceneCenter());
  const Vec centre = camera.projectedCoordinatesOf(camera.sceneCenter());
  EXPECT_NEAR(centre.x, 300.0f, 0.5f);
  EXPECT_NEAR(centre.y, 200.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LostView,
    ::testing::Values(WayBack{"HomeKey", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Home); }},
                      WayBack{"DoubleClickOnTheBackground", [](QWidget* w) { doubleClick(w, QPoint(300, 200)); }}),
    [](const ::testing::TestParamInfo<WayBack>& info) { return std::string(info.param.name); });

// In an orthographic view a picked pivot changes nothing on screen: the view's size is its own,
// not the pivot's depth.
TEST_F(Navigation, APivotPickedInAnOrthographicViewLeavesTheView) {
  // In front of the scene centre, so the picked pivot is nearer than the one before.
  viewer.drawing = [](ScriptedViewer&) {
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 0.5f);
    drawSquare(0.5f);
    glPopMatrix();
  };
  const ondrel::Camera& camera = *viewer.camera();
  QTest::keyClick(&viewer, Qt::Key_5);
  ASSERT_EQ(camera.type(), ondrel::Camera::Type::Orthographic);
  const Vec corners[] = {{-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
  Vec before[2];
  for (int i = 0; i < 2; ++i) before[i] = camera.projectedCoordinatesOf(corners[i]);
  const int texels = sceneTexels(viewer.renderFrame(), viewer.backgroundColor());

  doubleClick(&viewer, QPoint(330, 215));
  ASSERT_NE(camera.pivotPoint(), camera.sceneCenter()) << "the double click picked no pivot";

  for (int i = 0; i < 2; ++i) {
    const Vec after = camera.projectedCoordinatesOf(corners[i]);
    EXPECT_NEAR(after.x, before[i].x, 0.01f);
    EXPECT_NEAR(after.y, before[i].y, 0.01f);
  }
  EXPECT_EQ(sceneTexels(viewer.renderFrame(), viewer.backgroundColor()), texels);
}

TEST_F(Navigation, ADoubleClickOnTheScenePicksThePivotThereAndTheTrackballTurnsAboutIt) {
  showSquare(3.0f);
  ondrel::Camera& camera = *viewer.camera();
  const QPoint at(450, 120);

  doubleClick(&viewer, at);

  const Vec pivot = camera.pivotPoint();
  EXPECT_NEAR(pivot.z, 0.0f, 1e-3f);  // on the square
  Vec shown = camera.projectedCoordinatesOf(pivot);
  EXPECT_NEAR(shown.x, at.x(), 0.6f);
  EXPECT_NEAR(shown.y, at.y(), 0.6f);
  // The marker shows there for a moment, then goes.
  const QImage marked = viewer.renderFrame();
  EXPECT_EQ(QColor(marked.pixel(at.x() + 5, at.y())), viewer.foregroundColor());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QColor(viewer.renderFrame().pixel(at.x() + 5, at.y())) != viewer.foregroundColor(); }, 30000))
      << "the pivot marker stays";

  // Turning keeps the pivot where it is on screen, and the camera as far from it.
  const float distance = (camera.position() - pivot).norm();
  ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), QPoint(360, 260));
  shown = camera.projectedCoordinatesOf(pivot);
  EXPECT_NEAR(shown.x, at.x(), 0.6f);
  EXPECT_NEAR(shown.y, at.y(), 0.6f);
  EXPECT_NEAR((camera.position() - pivot).norm(), distance, 1e-4f);
}

TEST_F(Navigation, ASnapshotHoldsTheFrameRenderFrameDraws) {
  showSquare(0.5f);
  ASSERT_TRUE(viewer.saveSnapshot("shot.png"));
  const QImage frame = viewer.renderFrame().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(QImage("shot.png").convertToFormat(QImage::Format_RGB32), frame);

  ASSERT_TRUE(viewer.saveSnapshot("shot.jpg"));
  QFile jpeg("shot.jpg");
  ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
  EXPECT_EQ(jpeg.read(2), QByteArray("\xff\xd8"));
  EXPECT_EQ(QImage("shot.jpg").size(), frame.size());

  EXPECT_FALSE(viewer.saveSnapshot("no-such-folder/shot.png"));
}

TEST_F(Navigation, TheSnapshotKeyNumbersItsFilesAndOverwritesNone) {
  const QString program = QCoreApplication::applicationName();
  QFile::remove(program + "-0000.png");
  QFile::remove(program + "-0001.png");
  QFile older(program + "-0001.png");
  ASSERT_TRUE(older.open(QIODevice::WriteOnly));
  older.write("an older file");
  older.close();

  QTest::keyClick(&viewer, Qt::Key_P, Qt::ControlModifier);
  QTest::keyClick(&viewer, Qt::Key_P, Qt::ControlModifier);

  EXPECT_EQ(QImage(program + "-0000.png").size(), QSize(600, 400));
  EXPECT_EQ(QImage(program + "-0002.png").size(), QSize(600, 400));
  QFile kept(program + "-0001.png");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("an older file"));
}

TEST_F(Navigation, TheFrameTimeShowsOnAViewerThatDrawsOnDemandAtTheTopRight) {
  showSquare(0.2f);
  for (int i = 0; i < 3; ++i) {
    viewer.updateGL();
    QTest::qWait(100);
  }
  EXPECT_GT(viewer.frameMilliseconds(), 0.0);
  EXPECT_GT(viewer.currentFPS(), 0.0f);

  const QImage without = viewer.renderFrame();
  viewer.setFPSIsDisplayed(true);
  const QImage with = viewer.renderFrame();
  int changed = 0, outside = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) {
      if (without.pixel(x, y) == with.pixel(x, y)) continue;
      ++changed;
      outside += !(x >= 380 && y < 30);
    }
  EXPECT_GT(changed, 30);
  EXPECT_EQ(outside, 0);
}

}  // namespace
