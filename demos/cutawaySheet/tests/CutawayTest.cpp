// The clip plane follows the manipulated frame: what is visible lies on the kept side of
// the plane in every frame, the first included; the grey square and the arrow show it.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

#include "FrameCapture.h"
#include "ReadyViewer.h"
#include "Viewer.h"
#include "UserInput.h"

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// Depth read-back puts a pixel's point this close to the surface drawn there.
constexpr float tolerance = 0.01f;

// Keeps every frame the viewer draws, read back before it is swapped away.
class CapturingViewer : public Viewer {
public:
  CapturingViewer() {
    connect(this, &Ondrel::drawFinished, [this] { frames.push_back(FrameCapture::readBack(*this)); });
  }
  std::vector<FrameCapture> frames;
};

// Puts the camera at eye, looking at the origin with the world's y axis up.
void lookFrom(ondrel::Camera& camera, const Vec& eye) {
  const Quaternion turn(Vec(0, 0, -1), -eye);
  const Vec wantedUp = (Vec(0, 1, 0) - Vec(0, 1, 0).projectedOnAxis(eye)).unit();
  const Quaternion roll(turn.rotate(Vec(0, 1, 0)), wantedUp);
  camera.setOrientation(roll * turn);
  camera.setPosition(eye);
}

// Lit from any angle, the grey sheet stays grey; no shade of the ribbon is.
bool isGrey(const QColor& c) { return qAbs(c.red() - c.green()) <= 2 && qAbs(c.green() - c.blue()) <= 2; }

// What a frame shows, with each visible point taken into the plane frame's coordinates.
struct Census {
  int cutAway = 0;      // visible points behind the plane: there should be none
  int ribbon = 0;       // points well off the square and away from the arrow
  int square = 0;       // points on the square
  int greySquare = 0;
  int arrow = 0;        // points on the arrow's body, off the square
  int greyArrow = 0;
};

Census census(const FrameCapture& frame, const ondrel::Frame& plane) {
  Census c;
  for (const SeenPoint& point : frame.points()) {
    const Vec local = plane.coordinatesOf(point.world);
    const float axisDistance = std::hypot(local.x, local.y);
    if (local.z < -tolerance) {
      ++c.cutAway;
    } else if (std::fabs(local.z - 0.001f) < tolerance && std::fabs(local.x) < 1.0f && std::fabs(local.y) < 1.0f) {
      ++c.square;
      c.greySquare += isGrey(point.colour);
    } else if (axisDistance < 0.05f && local.z < 0.4f + tolerance) {
      ++c.arrow;
      c.greyArrow += isGrey(point.colour);
    } else if (axisDistance > 0.1f) {
      ++c.ribbon;
    }
  }
  return c;
}

QByteArray describe(const Census& c) {
  return QString("cut away %1, ribbon %2, square %3 (grey %4), arrow %5 (grey %6)")
      .arg(c.cutAway).arg(c.ribbon).arg(c.square).arg(c.greySquare).arg(c.arrow).arg(c.greyArrow)
      .toLatin1();
}

// A viewer seen from eye, drawn once at least. Each has a state file of its own, so no
// viewer starts from the pose an earlier one saved.
std::unique_ptr<CapturingViewer> openViewer(const Vec& eye) {
  static int viewersOpened = 0;
  auto viewer = std::make_unique<CapturingViewer>();
  viewer->setStateFileName(QString("viewer-%1.ondrel").arg(++viewersOpened));
  lookFrom(*viewer->camera(), eye);
  if (!ondrel::testing::showReady(*viewer)) return nullptr;
  if (!QTest::qWaitFor([&] { return !viewer->frames.empty(); })) return nullptr;
  return viewer;
}

// Viewpoints from which the ribbon behind the plane would show if it were not cut away.
struct Viewpoint {
  const char* name;
  Vec eye;
};

const auto viewpoints = ::testing::Values(Viewpoint{"Side", Vec(3.0f, 0.5f, 0.25f)},
                                          Viewpoint{"FromBelow", Vec(1.5f, -2.5f, 0.6f)},
                                          Viewpoint{"OtherSideAbove", Vec(-2.5f, 1.5f, 0.4f)});

std::string viewpointName(const ::testing::TestParamInfo<Viewpoint>& info) { return info.param.name; }

class FromEachViewpoint : public ::testing::TestWithParam<Viewpoint> {};

INSTANTIATE_TEST_SUITE_P(Viewpoints, FromEachViewpoint, viewpoints, viewpointName);

TEST(Cutaway, InitHandsTheViewerAnIdentityFrame) {
  auto viewer = openViewer({0.0f, 0.0f, 3.0f});
  ASSERT_TRUE(viewer);
  const ondrel::ManipulatedFrame* frame = viewer->manipulatedFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->position(), Vec());
  EXPECT_NEAR(frame->orientation().angle(), 0.0, 1e-12);
  viewer->makeCurrent();
  EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
}

TEST_P(FromEachViewpoint, FirstFrameIsAlreadyCut) {
  auto viewer = openViewer(GetParam().eye);
  ASSERT_TRUE(viewer);
  const Census first = census(viewer->frames.front(), *viewer->manipulatedFrame());
  EXPECT_TRUE(first.cutAway == 0) << describe(first).toStdString();
  EXPECT_TRUE(first.ribbon > 1000) << describe(first).toStdString();
}

TEST_P(FromEachViewpoint, IdentityFrameKeepsTheFrontHalfAndShowsTheSheet) {
  auto viewer = openViewer(GetParam().eye);
  ASSERT_TRUE(viewer);
  viewer->renderFrame();
  const Census c = census(viewer->frames.back(), *viewer->manipulatedFrame());
  EXPECT_TRUE(c.cutAway == 0) << describe(c).toStdString();
  EXPECT_TRUE(c.ribbon > 1000) << describe(c).toStdString();
  // The slab taken for the square also holds the ribbon's pixels right at the cut.
  EXPECT_TRUE(c.square > 200 && c.greySquare >= c.square * 95 / 100) << describe(c).toStdString();
  EXPECT_TRUE(c.arrow > 20 && c.greyArrow >= c.arrow * 9 / 10) << describe(c).toStdString();
}

struct Drag {
  const char* name;
  Qt::MouseButton button;
};

class ControlDrags : public ::testing::TestWithParam<Drag> {};

INSTANTIATE_TEST_SUITE_P(Buttons, ControlDrags,
                         ::testing::Values(Drag{"LeftRotates", Qt::LeftButton}, Drag{"RightTranslates", Qt::RightButton}),
                         [](const ::testing::TestParamInfo<Drag>& info) { return std::string(info.param.name); });

TEST_P(ControlDrags, ControlDragMovesTheCutAndTheSheetTogether) {
  const Qt::MouseButton button = GetParam().button;
  // Seen nearly edge-on, so the ribbon right behind the plane is not hidden by the sheet.
  auto viewer = openViewer({3.0f, 0.5f, 0.25f});
  ASSERT_TRUE(viewer);
  const ondrel::ManipulatedFrame& plane = *viewer->manipulatedFrame();
  const Vec cameraBefore = viewer->camera()->position();

  // A leftward drag turns the plane about the vertical or pushes it along its normal, so that
  // it cuts more; the release lands well past the last move, so the frame drawn at the
  // release is the first with the plane's final pose.
  const QPoint path[] = {{300, 200}, {290, 200}, {280, 200}, {250, 200}};
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    ondrel::testing::sendMouse(viewer.get(), type, at, button, held, Qt::ControlModifier);
  };
  send(QEvent::MouseButtonPress, path[0], button);
  send(QEvent::MouseMove, path[1], button);
  send(QEvent::MouseMove, path[2], button);
  viewer->frames.clear();
  send(QEvent::MouseButtonRelease, path[3], Qt::NoButton);

  ASSERT_EQ(viewer->frames.size(), size_t(1));
  EXPECT_EQ(viewer->camera()->position(), cameraBefore);
  if (button == Qt::LeftButton) {
    EXPECT_EQ(plane.position(), Vec());
    EXPECT_TRUE(plane.orientation().angle() > 0.1);
  } else {
    EXPECT_TRUE(plane.position().norm() > 0.1f);
    EXPECT_NEAR(plane.orientation().angle(), 0.0, 1e-12);
  }
  const Census c = census(viewer->frames.front(), plane);
  EXPECT_TRUE(c.cutAway == 0) << describe(c).toStdString();
  EXPECT_TRUE(c.ribbon > 1000) << describe(c).toStdString();
  EXPECT_TRUE(c.square > 200 && c.greySquare >= c.square * 95 / 100) << describe(c).toStdString();
}

// Wheeling back brings the sheet towards the viewer, along the view direction.
TEST(Cutaway, ControlWheelMovesTheSheetAlongTheViewDirection) {
  auto viewer = openViewer({1.5f, -2.5f, 0.6f});
  ASSERT_TRUE(viewer);
  const ondrel::ManipulatedFrame& plane = *viewer->manipulatedFrame();
  viewer->frames.clear();
  ondrel::testing::turnWheel(viewer.get(), -240, Qt::ControlModifier);

  const Vec moved = plane.position();
  EXPECT_TRUE(moved.norm() > 0.1f);
  EXPECT_TRUE((moved.unit() * viewer->camera()->viewDirection()) < -0.999f);
  ASSERT_EQ(viewer->frames.size(), size_t(1));
  const Census c = census(viewer->frames.front(), plane);
  EXPECT_TRUE(c.cutAway == 0) << describe(c).toStdString();
  EXPECT_TRUE(c.ribbon > 1000) << describe(c).toStdString();
}

// The mean colour of the sheet's pixels in a frame: the square, off the arrow.
QColor sheetColour(const FrameCapture& frame, const ondrel::Frame& plane) {
  double r = 0, g = 0, b = 0;
  int count = 0;
  for (const SeenPoint& point : frame.points()) {
    const Vec local = plane.coordinatesOf(point.world);
    if (std::fabs(local.z - 0.001f) < tolerance && std::fabs(local.x) < 0.9f && std::fabs(local.y) < 0.9f &&
        std::hypot(local.x, local.y) > 0.1f) {
      r += point.colour.red();
      g += point.colour.green();
      b += point.colour.blue();
      ++count;
    }
  }
  return count ? QColor(int(r / count), int(g / count), int(b / count)) : QColor();
}

// The library's overlays put back every piece of state they change: the sheet drawn after the
// axis or the grid has been on and off again looks as it did.
TEST(Cutaway, TheOverlayKeysLeaveTheSheetItsColour) {
  for (const Qt::Key key : {Qt::Key_A, Qt::Key_G}) {
    auto viewer = openViewer({0.5f, 0.8f, 3.0f});
    ASSERT_TRUE(viewer);
    const ondrel::ManipulatedFrame& plane = *viewer->manipulatedFrame();
    viewer->renderFrame();
    const QColor before = sheetColour(viewer->frames.back(), plane);
    ASSERT_TRUE(before.isValid());
    QTest::keyClick(viewer.get(), key);
    QTest::keyClick(viewer.get(), key);
    viewer->renderFrame();
    const QColor after = sheetColour(viewer->frames.back(), plane);
    EXPECT_EQ(after.name().toStdString(), before.name().toStdString()) << "after " << char(key) << " twice";
  }
}

}  // namespace
