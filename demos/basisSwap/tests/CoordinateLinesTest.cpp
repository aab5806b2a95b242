// What basisSwap sends each frame, read back exactly through feedback: the 150 lines, the
// camera-fixed starts converted anew for every frame, and init's settings after a restore.
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <set>

#include "ExactCapture.h"
#include "Viewer.h"
#include "UserInput.h"
#include "ondrel/ViewerState.h"
#include "ReadyViewer.h"

using ondrel::Quaternion;
using ondrel::Vec;
using ondrel::testing::CapturedVertex;

namespace {

// Opens the protected helpString and draw to the tests, so draw can be called outside a paint
// event.
class LinesViewer : public Viewer {
public:
  using Viewer::helpString;
  void drawLines() { Viewer::draw(); }
};

// The circle point, camera-fixed point and world-fixed point of step i, as documented: the
// angle 2 pi i / 50 held as a float, coordinates formed in double and rounded once.
struct Step {
  Vec onCircle, cameraPoint, worldPoint;
};

// Follows Viewer::draw's arithmetic step for step, with the angle rounded to float before cos and
// sin, so exact float comparisons hold.
Step step(int i) {
  const float angle = float(6.283185307179586 * i / 50.0);
  const double c = std::cos(double(angle)), s = std::sin(double(angle));
  return {Vec(float(c), float(s), 0.0f), Vec(float(0.3 * c), float(0.3 * s), -2.0f),
          Vec(float(1.5 * c), float(1.5 * s), -1.0f)};
}

// Exact equality rather than a tolerance: the captured values must match bit for bit.
void expectColor(const CapturedVertex& v, float r, float g, float b) {
  EXPECT_EQ(v.color[0], r);
  EXPECT_EQ(v.color[1], g);
  EXPECT_EQ(v.color[2], b);
}

void expectAt(const CapturedVertex& v, const Vec& p) {
  EXPECT_EQ(v.position.x, p.x);
  EXPECT_EQ(v.position.y, p.y);
  EXPECT_EQ(v.position.z, p.z);
}

class CoordinateLines : public ::testing::Test {
protected:
  void SetUp() override { open(); }
  // Removes the state file a test may have written, so a later test does not start from it.
  void TearDown() override { QFile::remove(stateFile); }
  void open() {
    viewer = std::make_unique<LinesViewer>();
    viewer->setStateFileName(stateFile);
    ASSERT_TRUE(ondrel::testing::showReady(*viewer));
  }
  std::vector<CapturedVertex> capture() {
    viewer->makeCurrent();
    // makeCurrent comes first, so the drawing's GL calls go to the viewer's context outside
    // paintGL.
    return captureExactly([this] { viewer->drawLines(); });
  }
  // Checks all 50 steps against the camera's current pose.
  void expectEveryStep(const std::vector<CapturedVertex>& lines) {
    ASSERT_EQ(lines.size(), 300u);
    const ondrel::Frame* frame = viewer->camera()->frame();
    for (int i = 0; i < 50; ++i) {
      SCOPED_TRACE(i);
      const Step expected = step(i);
      // Step i takes vertices 6i to 6i + 5: the red start and end, the green start and end, then
      // the blue start and end.
      const CapturedVertex* v = &lines[6 * i];
      expectColor(v[0], 0.8f, 0.2f, 0.2f);
      expectColor(v[1], 0.8f, 0.2f, 0.2f);
      // The expected camera-fixed starts are converted from the frame's current pose, so this
      // check holds after any camera move.
      expectAt(v[0], frame->inverseCoordinatesOf(Vec()));
      expectAt(v[1], expected.onCircle);
      expectColor(v[2], 0.2f, 0.8f, 0.2f);
      expectColor(v[3], 0.2f, 0.8f, 0.2f);
      expectAt(v[2], frame->inverseCoordinatesOf(expected.cameraPoint));
      expectAt(v[3], expected.onCircle);
      expectColor(v[4], 0.2f, 0.2f, 0.8f);
      expectColor(v[5], 0.2f, 0.2f, 0.8f);
      expectAt(v[4], expected.worldPoint);
      expectAt(v[5], expected.onCircle);
    }
  }
  void drag(Qt::MouseButton button, QPoint from, QPoint to) {
    ondrel::testing::dragMouse(viewer.get(), button, from, to, Qt::NoModifier, 4);
  }

  const QString stateFile = QStringLiteral("basisSwap.state");
  std::unique_ptr<LinesViewer> viewer;
};

TEST_F(CoordinateLines, EachFrameSendsOneHundredFiftySegments) {
  viewer->makeCurrent();
  // 150 GL_LINES segments of two vertices each make 300 vertices.
  const SubmittedCounts counts = countSubmitted([this] { viewer->drawLines(); });
  EXPECT_EQ(counts.vertices, 300u);
  EXPECT_EQ(counts.primitives, 150u);
  expectEveryStep(capture());
}

TEST_F(CoordinateLines, StepZeroEndsAtOneZeroZero) {
  const auto lines = capture();
  ASSERT_EQ(lines.size(), 300u);
  // At i = 0 the angle is 0, so cos is 1 and sin is 0: every end is (1, 0, 0), the green start is
  // (0.3, 0, -2) in camera coordinates and the blue start is (1.5, 0, -1).
  for (const int end : {1, 3, 5}) expectAt(lines[end], Vec(1, 0, 0));
  // The origin of the camera's frame, taken to world coordinates, is the camera's position.
  expectAt(lines[0], viewer->camera()->position());
  expectAt(lines[2], viewer->camera()->frame()->inverseCoordinatesOf(Vec(0.3f, 0, -2)));
  expectAt(lines[4], Vec(1.5f, 0, -1));
}

TEST_F(CoordinateLines, FiftyDistinctCirclePointsWithoutClosingTheCircle) {
  const auto lines = capture();
  ASSERT_EQ(lines.size(), 300u);
  std::set<std::pair<float, float>> ends;
  // Odd indices are the line ends; the three lines of a step share one end, so the 150 ends give
  // 50 distinct points.
  for (size_t i = 1; i < lines.size(); i += 2) {
    EXPECT_NEAR(lines[i].position.norm(), 1.0f, 1e-6f);
    ends.insert({lines[i].position.x, lines[i].position.y});
  }
  EXPECT_EQ(ends.size(), 50u);
  // The last step stops one fiftieth of a turn short of the first.
  const float lastAngle = std::atan2(lines[299].position.y, lines[299].position.x);
  // Step 49's angle is 2π · 49 / 50, which atan2 reports as -2π / 50 because its results lie
  // between -π and π.
  EXPECT_NEAR(lastAngle, -6.283185307179586 / 50.0, 1e-6);
}

TEST_F(CoordinateLines, CameraFixedStartsFollowTheCameraAndWorldFixedOnesStay) {
  const auto before = capture();
  // Two drags with different buttons change the camera's pose between the two captures.
  drag(Qt::LeftButton, QPoint(300, 200), QPoint(420, 130));
  drag(Qt::RightButton, QPoint(300, 200), QPoint(250, 260));
  const auto after = capture();
  expectEveryStep(after);
  ASSERT_EQ(before.size(), after.size());
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    // Both camera-fixed starts must move by more than 0.1, while the world-fixed start and every
    // end stay bit-identical.
    EXPECT_GT((after[6 * i].position - before[6 * i].position).norm(), 0.1f);          // red start
    EXPECT_GT((after[6 * i + 2].position - before[6 * i + 2].position).norm(), 0.1f);  // green start
    expectAt(after[6 * i + 4], before[6 * i + 4].position);                            // blue start
    for (const int end : {1, 3, 5}) expectAt(after[6 * i + end], before[6 * i + end].position);
  }
}

TEST_F(CoordinateLines, CameraAtTheWorldOriginLeavesCameraPointsUnchanged) {
  // With the identity pose, inverseCoordinatesOf returns its argument, so the red starts sit at
  // the origin and the green starts equal step's camera points.
  viewer->camera()->frame()->setPositionAndOrientation(Vec(), Quaternion());
  const auto lines = capture();
  expectEveryStep(lines);
  for (int i = 0; i < 50; ++i) {
    expectAt(lines[6 * i], Vec());
    expectAt(lines[6 * i + 2], step(i).cameraPoint);
  }
}

TEST_F(CoordinateLines, InitSettingsWinOverTheStateFile) {
  ondrel::ViewerState saved;
  saved.cameraPosition = Vec(3, 9, 20);
  saved.cameraOrientation = Quaternion(Vec(1, 0.5f, 0), -0.4);
  saved.fieldOfView = 0.6f;
  saved.sceneRadius = 7.0f;
  saved.axisIsDrawn = false;
  // The viewer is destroyed before the file is written; open() then builds a new viewer whose init
  // restores this file.
  viewer.reset();
  QFile file(stateFile);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(saved.toText().toUtf8());
  file.close();
  open();

  const ondrel::Camera* camera = viewer->camera();
  // Restored first: the field of view and the orientation come from the file.
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 0.6f);
  // Orientations are compared by the angle of the rotation between them, which is near zero when
  // they agree.
  EXPECT_NEAR((camera->orientation().inverse() * saved.cameraOrientation).angle(), 0.0, 1e-6);
  // Then init's own settings.
  EXPECT_EQ(viewer->sceneRadius(), 1.5f);
  EXPECT_TRUE(viewer->axisIsDrawn());
  // showEntireScene puts the camera where a sphere of radius 1.5 fills the narrower field of view,
  // so the distance is radius / sin(half of that angle).
  const float halfView = std::min(camera->fieldOfView(), camera->horizontalFieldOfView()) / 2.0f;
  EXPECT_NEAR((camera->position() - camera->sceneCenter()).norm(), 1.5f / std::sin(halfView), 1e-4f);
  const Vec centre = camera->projectedCoordinatesOf(camera->sceneCenter());
  // The scene centre is framed at pixel (300, 200).
  EXPECT_NEAR(centre.x, 300.0f, 0.5f);
  EXPECT_NEAR(centre.y, 200.0f, 0.5f);
}

TEST_F(CoordinateLines, LinesAreDrawnUnlitInTheirOwnColours) {
  const QImage frame = viewer->renderFrame();
  viewer->makeCurrent();
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  // The green lines' colour reaches the screen unshaded somewhere (0.2, 0.8, 0.2 is 51, 204, 51).
  bool pureGreen = false;
  // Stops at the first exact match; shading would move a lit pixel away from this colour.
  for (int y = 0; y < frame.height() && !pureGreen; ++y)
    for (int x = 0; x < frame.width() && !pureGreen; ++x)
      pureGreen = frame.pixel(x, y) == qRgb(51, 204, 51);
  EXPECT_TRUE(pureGreen);
}

}  // namespace
