// Standard views, the projection key, turntable navigation and camera paths, driven through
// real key and mouse events and checked by the pixels drawn and the camera's pose.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <cmath>
#include <map>
#include <random>

#include "ReadyViewerTest.h"
#include "ScriptedViewer.h"
#include "UserInput.h"
#include "ondrel/CameraPath.h"
#include "ondrel/HelpWindow.h"

using ondrel::CameraPath;
using ondrel::Quaternion;
using ondrel::StandardView;
using ondrel::Vec;

namespace {

// Six fat points, one at each end of the world axes, each in a colour of its own.
struct AxisEnd {
  Vec at;
  QColor colour;
};
const AxisEnd axisEnds[] = {
    {{0.8f, 0, 0}, QColor(255, 0, 0)},     {{-0.8f, 0, 0}, QColor(255, 0, 255)},
    {{0, 0.8f, 0}, QColor(0, 255, 0)},     {{0, -0.8f, 0}, QColor(255, 255, 0)},
    {{0, 0, 0.8f}, QColor(0, 0, 255)},     {{0, 0, -0.8f}, QColor(0, 255, 255)},
};

void drawAxisEnds() {
  glDisable(GL_LIGHTING);
  glPointSize(14.0f);
  glBegin(GL_POINTS);
  for (const AxisEnd& end : axisEnds) {
    glColor3f(end.colour.redF(), end.colour.greenF(), end.colour.blueF());
    glVertex3fv(end.at);
  }
  glEnd();
  glEnable(GL_LIGHTING);
}

// Mean pixel of colour in frame; (-1, -1) where it does not show.
QPointF whereIs(const QImage& frame, const QColor& colour) {
  double x = 0, y = 0;
  int count = 0;
  for (int j = 0; j < frame.height(); ++j)
    for (int i = 0; i < frame.width(); ++i)
      if (frame.pixelColor(i, j) == colour) {
        x += i;
        y += j;
        ++count;
      }
  return count ? QPointF(x / count, y / count) : QPointF(-1, -1);
}

QColor colourAt(const Vec& side) {
  for (const AxisEnd& end : axisEnds)
    if ((end.at.unit() - side).norm() < 1e-3f) return end.colour;
  return {};
}

class ViewsAndPaths : public ondrel::testing::ReadyViewerTest<ScriptedViewer> {
protected:
  void SetUp() override {
    ondrel::testing::ReadyViewerTest<ScriptedViewer>::SetUp();
    viewer.drawing = [](ScriptedViewer&) { drawAxisEnds(); };
    viewer.updateGL();
  }
  // Runs the event loop until the camera stops moving on its own.
  void waitForTheCamera(int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(20);
    while (viewer.isPlayingPath() && clock.elapsed() < timeoutMs) QTest::qWait(10);
  }
};

struct ViewKey {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  StandardView view;
};

const ViewKey viewKeys[] = {
    {"Front", Qt::Key_1, Qt::NoModifier, StandardView::Front},
    {"Back", Qt::Key_1, Qt::ControlModifier, StandardView::Back},
    {"Right", Qt::Key_3, Qt::NoModifier, StandardView::Right},
    {"Left", Qt::Key_3, Qt::ControlModifier, StandardView::Left},
    {"Top", Qt::Key_7, Qt::NoModifier, StandardView::Top},
    {"Bottom", Qt::Key_7, Qt::ControlModifier, StandardView::Bottom},
};

class StandardViewKeys : public ViewsAndPaths, public ::testing::WithParamInterface<ViewKey> {};

// After the short flight, the axis end the view looks from is in the middle of the window, the
// one to the view's right on the right and the one above it at the top.
TEST_P(StandardViewKeys, ShowTheSceneFromTheirSide) {
  const ViewKey& c = GetParam();
  // Start from somewhere else.
  ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), QPoint(360, 150));
  QElapsedTimer flight;
  flight.start();
  QTest::keyClick(&viewer, c.key, c.modifiers);
  EXPECT_TRUE(viewer.isPlayingPath()) << "the view is reached in a short animation";
  waitForTheCamera();
  EXPECT_GE(flight.elapsed(), 250);
  EXPECT_LT(flight.elapsed(), 1500);

  const Quaternion q = ondrel::standardViewOrientation(c.view);
  const QImage frame = viewer.renderFrame();
  const QPointF centre = whereIs(frame, colourAt(ondrel::standardViewSide(c.view)));
  const QPointF right = whereIs(frame, colourAt(q.rotate(Vec(1, 0, 0))));
  const QPointF top = whereIs(frame, colourAt(q.rotate(Vec(0, 1, 0))));
  EXPECT_NEAR(centre.x(), 299.5, 2.0);
  EXPECT_NEAR(centre.y(), 199.5, 2.0);
  EXPECT_GT(right.x(), 340.0);
  EXPECT_NEAR(right.y(), 199.5, 2.0);
  EXPECT_LT(top.y(), 160.0);
  EXPECT_NEAR(top.x(), 299.5, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Each, StandardViewKeys, ::testing::ValuesIn(viewKeys),
                         [](const ::testing::TestParamInfo<ViewKey>& p) { return std::string(p.param.name); });

// A flight to a standard view orbits the pivot: mid-flight the camera is as far from it as the
// start and end distances bound (never cutting through the scene), and from a zoomed-in view
// it starts where the zoom left it, with no jump out; in an orthographic view the view's
// height goes the same way. Sampled at every frame drawn during the flight.
struct FlightCase {
  const char* name;
  int zoomNotches;
  bool orthographic;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

class StandardViewFlight : public ViewsAndPaths, public ::testing::WithParamInterface<FlightCase> {
protected:
  // What a flight shrinks and grows: the distance to the pivot, or the orthographic height.
  float measure() const {
    const ondrel::Camera& camera = *viewer.camera();
    return camera.type() == ondrel::Camera::Type::Orthographic ? camera.orthographicHalfHeight()
                                                               : (camera.position() - camera.pivotPoint()).norm();
  }
};

TEST_P(StandardViewFlight, OrbitsThePivotWithTheDistanceGoingEvenlyFromStartToEnd) {
  const FlightCase& c = GetParam();
  QTest::keyClick(&viewer, Qt::Key_1);
  waitForTheCamera();
  if (c.zoomNotches) ondrel::testing::turnWheel(&viewer, c.zoomNotches * 120, Qt::NoModifier, QPoint(40, 40));
  if (c.orthographic) QTest::keyClick(&viewer, Qt::Key_5);
  const float start = measure();
  const ondrel::Camera& camera = *viewer.camera();
  const Vec framed = camera.positionFraming(viewer.sceneCenter(), viewer.sceneRadius(), camera.orientation());
  const float end = c.orthographic ? (framed - viewer.sceneCenter()).norm() * std::tan(camera.fieldOfView() / 2.0f)
                                   : (framed - viewer.sceneCenter()).norm();
  if (c.zoomNotches) ASSERT_LT(start, 0.8f * end) << "the zoom did not take the camera in";

  std::vector<float> seen;
  QObject::connect(&viewer, &Ondrel::drawFinished, &viewer, [&] {
    if (viewer.isPlayingPath()) seen.push_back(measure());
  });
  QTest::keyClick(&viewer, c.key, c.modifiers);
  waitForTheCamera();
  ASSERT_GT(seen.size(), 3u);
  const float low = std::min(start, end), high = std::max(start, end), slack = 0.01f * high;
  for (float m : seen) {
    EXPECT_GE(m, low - slack);
    EXPECT_LE(m, high + slack);
  }
  // No jump at the start: the first frame is near where the camera was.
  EXPECT_LT(std::fabs(seen.front() - start), 0.2f * (high - low) + slack) << "first " << seen.front();
  EXPECT_NEAR(measure(), end, slack);
}

INSTANTIATE_TEST_SUITE_P(
    Each, StandardViewFlight,
    ::testing::Values(FlightCase{"BackFromFront", 0, false, Qt::Key_1, Qt::ControlModifier},
                      FlightCase{"RightFromZoomedIn", 6, false, Qt::Key_3, Qt::NoModifier},
                      FlightCase{"BackFromFrontOrthographic", 0, true, Qt::Key_1, Qt::ControlModifier},
                      FlightCase{"RightFromZoomedInOrthographic", 6, true, Qt::Key_3, Qt::NoModifier}),
    [](const ::testing::TestParamInfo<FlightCase>& p) { return std::string(p.param.name); });

// Escape in the middle of a flight saves the view the flight was going to: the next start
// shows it, not a pose on the way.
TEST_F(ViewsAndPaths, EscapeDuringAFlightSavesWhereItWasGoing) {
  QTemporaryDir folder;
  viewer.setStateFileName(folder.filePath("state.ondrel"));
  QTest::keyClick(&viewer, Qt::Key_1, Qt::ControlModifier);
  QTest::qWait(100);
  ASSERT_TRUE(viewer.isPlayingPath());
  QTest::keyClick(&viewer, Qt::Key_Escape);
  ASSERT_FALSE(viewer.isVisible());

  ScriptedViewer next;
  next.setStateFileName(folder.filePath("state.ondrel"));
  ASSERT_TRUE(next.restoreStateFromFile());
  const Quaternion back = ondrel::standardViewOrientation(StandardView::Back);
  const Vec expected = viewer.camera()->positionFraming(viewer.sceneCenter(), viewer.sceneRadius(), back);
  EXPECT_LT((next.camera()->position() - expected).norm(), 1e-5f);
  EXPECT_LT(1.0 - std::fabs(Quaternion::dot(next.camera()->orientation(), back)), 1e-9);
  next.setStateFileName(folder.filePath("unused.ondrel"));
}

// The projection key keeps the pivot's plane as large on screen: the right and top axis ends
// lie in it in the front view; the front one, nearer, comes in from the side it was on.
TEST_F(ViewsAndPaths, TheProjectionKeyKeepsThePivotPlaneItsSize) {
  QTest::keyClick(&viewer, Qt::Key_1);
  waitForTheCamera();
  viewer.camera()->setPosition(viewer.camera()->position() + Vec(0.3f, 0.2f, 0));  // off centre
  viewer.camera()->setPivotPoint(Vec(0, 0, 0));
  const QImage perspective = viewer.renderFrame();
  QTest::keyClick(&viewer, Qt::Key_5);
  EXPECT_EQ(viewer.camera()->type(), ondrel::Camera::Type::Orthographic);
  const QImage ortho = viewer.renderFrame();
  for (const QColor& inPlane : {QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 0, 255)}) {
    const QPointF a = whereIs(perspective, inPlane), b = whereIs(ortho, inPlane);
    EXPECT_NEAR(a.x(), b.x(), 1.0);
    EXPECT_NEAR(a.y(), b.y(), 1.0);
  }
  const QPointF nearA = whereIs(perspective, QColor(0, 0, 255)), nearB = whereIs(ortho, QColor(0, 0, 255));
  EXPECT_GT(std::hypot(nearA.x() - nearB.x(), nearA.y() - nearB.y()), 5.0);
  QTest::keyClick(&viewer, Qt::Key_5);
  EXPECT_EQ(viewer.camera()->type(), ondrel::Camera::Type::Perspective);
}

// With N, the left drag is a turntable: the world's up axis through the pivot stays vertical
// and upward on screen over random drags.
TEST_F(ViewsAndPaths, TurntableKeepsUpVerticalOverRandomDrags) {
  QTest::keyClick(&viewer, Qt::Key_N);
  ASSERT_EQ(viewer.camera()->frame()->navigationStyle(), ondrel::ManipulatedCameraFrame::NavigationStyle::Turntable);
  std::mt19937 random(5);
  std::uniform_int_distribution<int> x(5, 594), y(5, 394);
  const ondrel::Camera& camera = *viewer.camera();
  for (int i = 0; i < 25; ++i) {
    ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(x(random), y(random)), QPoint(x(random), y(random)));
    const Vec pivot = camera.projectedCoordinatesOf(camera.pivotPoint());
    const Vec above = camera.projectedCoordinatesOf(camera.pivotPoint() + Vec(0, 0.5f, 0));
    EXPECT_NEAR(above.x, pivot.x, 0.01f) << "drag " << i;
    EXPECT_LT(above.y, pivot.y) << "drag " << i;
  }
  // Green (+y) stays straight above red-and-magenta's middle on screen too.
  const QImage frame = viewer.renderFrame();
  const QPointF up = whereIs(frame, QColor(0, 255, 0)), down = whereIs(frame, QColor(255, 255, 0));
  if (up.x() >= 0 && down.x() >= 0) EXPECT_NEAR(up.x(), down.x(), 1.5);
  QTest::keyClick(&viewer, Qt::Key_N);
  EXPECT_EQ(viewer.camera()->frame()->navigationStyle(), ondrel::ManipulatedCameraFrame::NavigationStyle::Trackball);
}

// Three viewpoints added with Shift+F2 make path 2; F2 plays it: the camera is at each key's pose
// at that key's time and stops on the last one; the path comes back from the state file.
TEST_F(ViewsAndPaths, APathRecordedWithKeysPlaysThroughItsKeysAndIsKeptInTheStateFile) {
  std::vector<CameraPath::Pose> poses;
  for (const QPoint& to : {QPoint(300, 200), QPoint(380, 170), QPoint(250, 260)}) {
    ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), to);
    QTest::keyClick(&viewer, Qt::Key_F2, Qt::ShiftModifier);
    poses.push_back({viewer.camera()->position(), viewer.camera()->orientation()});
  }
  const CameraPath path = viewer.camera()->path(2);
  ASSERT_EQ(path.keyCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(path.keys()[i].pose.position, poses[i].position);
    EXPECT_DOUBLE_EQ(path.keys()[i].time, double(i));  // a second apart
  }

  // Where the camera is at each frame drawn while the path plays, against the clock.
  std::vector<std::pair<double, Vec>> seen;
  QElapsedTimer clock;
  QObject::connect(&viewer, &Ondrel::drawFinished, &viewer, [&] {
    if (viewer.isPlayingPath()) seen.push_back({clock.nsecsElapsed() / 1e9, viewer.camera()->position()});
  });
  clock.start();
  QTest::keyClick(&viewer, Qt::Key_F2);
  EXPECT_EQ(viewer.playingPath(), 2);
  waitForTheCamera(5000);
  EXPECT_FALSE(viewer.isPlayingPath());
  EXPECT_EQ(viewer.camera()->position(), poses.back().position);
  ASSERT_GT(seen.size(), 20u);
  for (const auto& [t, position] : seen) {
    // Drawn a little after the pose was set, never before: the pose of a moment just before.
    float nearest = 1e9f;
    for (double back = 0.0; back <= 0.1; back += 0.0001)
      nearest = std::min(nearest, (path.poseAt(t - back).position - position).norm());
    EXPECT_LT(nearest, 1e-3f * viewer.sceneRadius()) << "at " << t << " s";
  }

  // F2 again while it plays stops it.
  QTest::keyClick(&viewer, Qt::Key_F2);
  EXPECT_TRUE(viewer.isPlayingPath());
  QTest::keyClick(&viewer, Qt::Key_F2);
  EXPECT_FALSE(viewer.isPlayingPath());

  // Kept in the state file: a new viewer reading it plays through the same keys at the same times.
  QTemporaryDir folder;
  viewer.setStateFileName(folder.filePath("state.ondrel"));
  ASSERT_TRUE(viewer.saveStateToFile());
  ScriptedViewer next;
  next.setStateFileName(folder.filePath("state.ondrel"));
  ASSERT_TRUE(next.restoreStateFromFile());
  const CameraPath back = next.camera()->path(2);
  ASSERT_EQ(back.keyCount(), 3);
  for (const CameraPath::Key& key : path.keys()) {
    const CameraPath::Pose at = back.poseAt(key.time - back.startTime());
    EXPECT_LT((at.position - key.pose.position).norm(), 1e-6f);
    EXPECT_LT(1.0 - std::fabs(Quaternion::dot(at.orientation, key.pose.orientation)), 1e-6);
  }
  next.setStateFileName(folder.filePath("unused.ondrel"));
  viewer.setStateFileName(folder.filePath("unused.ondrel"));
}

TEST_F(ViewsAndPaths, PathKeysLoopAndDelete) {
  QTest::keyClick(&viewer, Qt::Key_F5, Qt::ShiftModifier);
  ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), QPoint(340, 200));
  QTest::keyClick(&viewer, Qt::Key_F5, Qt::ShiftModifier);
  QTest::keyClick(&viewer, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(viewer.camera()->path(5).isLooped());
  QTest::keyClick(&viewer, Qt::Key_F5);
  QTest::qWait(2500);  // longer than one run: a looped path goes on
  EXPECT_TRUE(viewer.isPlayingPath());
  QTest::keyClick(&viewer, Qt::Key_Delete, Qt::ShiftModifier);  // the path last played
  EXPECT_FALSE(viewer.isPlayingPath());
  EXPECT_TRUE(viewer.camera()->path(5).isEmpty());
  // A mouse press takes the camera back from a playing path.
  QTest::keyClick(&viewer, Qt::Key_F6, Qt::ShiftModifier);
  ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), QPoint(260, 200));
  QTest::keyClick(&viewer, Qt::Key_F6, Qt::ShiftModifier);
  QTest::keyClick(&viewer, Qt::Key_F6);
  ASSERT_TRUE(viewer.isPlayingPath());
  ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), QPoint(310, 200));
  EXPECT_FALSE(viewer.isPlayingPath());
}

// Every path key says in the window what it did, the ones that change nothing too.
TEST_F(ViewsAndPaths, PathKeysConfirmWhatTheyDidInAMessage) {
  struct Said {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* words;
  };
  const Said said[] = {
      {Qt::Key_F4, Qt::ShiftModifier, "Key 1 added to camera path 4"},
      {Qt::Key_F4, Qt::ShiftModifier, "already the last key of camera path 4"},
      {Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier, "path 4 now plays round and round"},
      {Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier, "path 4 now plays once"},
      {Qt::Key_F5, Qt::NoModifier, "path 5 is empty"},
      {Qt::Key_Delete, Qt::ShiftModifier, "path 5 is already empty"},
      {Qt::Key_F4, Qt::NoModifier, ""},
      {Qt::Key_Delete, Qt::ShiftModifier, "path 4 deleted"},
  };
  for (const Said& s : said) {
    viewer.showMessage(QString(), 0);
    QTest::keyClick(&viewer, s.key, s.modifiers);
    if (*s.words) EXPECT_TRUE(viewer.message().contains(s.words)) << s.words << ": " << viewer.message().toStdString();
  }
  EXPECT_TRUE(viewer.camera()->path(4).isEmpty());
}

// savePathFrames draws one picture per frame of the path at the rate asked for.
TEST_F(ViewsAndPaths, SavePathFramesWritesOnePicturePerFrame) {
  viewer.addKeyToPath(1);
  ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), QPoint(420, 200));
  viewer.addKeyToPath(1);
  const Vec before = viewer.camera()->position();
  QTemporaryDir folder;
  ASSERT_TRUE(viewer.savePathFrames(1, folder.filePath("frames"), 10));
  const QStringList files = QDir(folder.filePath("frames")).entryList({"frame-*.png"}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 11);  // 1 s at 10 a second, both ends
  EXPECT_EQ(files.front(), "frame-00000.png");
  EXPECT_EQ(files.back(), "frame-00010.png");
  const QImage first(QDir(folder.filePath("frames")).filePath(files.front()));
  const QImage last(QDir(folder.filePath("frames")).filePath(files.back()));
  EXPECT_EQ(first.size(), QSize(600, 400));
  EXPECT_NE(first, last);
  EXPECT_EQ(viewer.camera()->position(), before);  // the camera is given back
  EXPECT_FALSE(viewer.savePathFrames(9, folder.filePath("none"), 10));
}

// The keyboard page as the help window shows it: every library key there, the snapshot line
// with the program's name, the new keys described.
TEST_F(ViewsAndPaths, TheKeyboardPageNamesTheProgramAndTheNewKeys) {
  viewer.help();
  auto* help = qobject_cast<ondrel::HelpWindow*>(viewer.helpWidget());
  ASSERT_NE(help, nullptr);
  auto* page = qobject_cast<QTextBrowser*>(help->widget(1));
  ASSERT_NE(page, nullptr);
  const QString shown = page->toPlainText();
  EXPECT_TRUE(shown.contains(QCoreApplication::applicationName() + "-NNNN.png")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("turntable"));
  EXPECT_TRUE(shown.contains("orthographic"));
  EXPECT_TRUE(shown.contains("F1 … F12") || shown.contains("F1 \u2026 F12"));
}

}  // namespace
