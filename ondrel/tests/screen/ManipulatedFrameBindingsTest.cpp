// setManipulatedFrame: with Control held, the mouse moves that frame instead of the camera
// (left rotates, right translates, the wheel moves it along the view direction).
#include <cmath>

#include "ReadyViewerTest.h"
#include "UserInput.h"

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// The frame starts unrotated and away from the origin. The base SetUp readies the viewer, and only
// then is the frame handed to it.
class ManipulatedFrameBindings : public ondrel::testing::ReadyViewerTest<> {
protected:
  void SetUp() override {
    // An identity orientation lets the left-drag test read the turn's world axis straight from the
    // frame's orientation.
    frame.setPositionAndOrientation(Vec(0.2f, -0.1f, 0.3f), Quaternion());
    ReadyViewerTest::SetUp();
    viewer.setManipulatedFrame(&frame);
    // A fatal failure in SetUp skips the test body, so no test runs against a viewer that did not
    // keep the frame.
    ASSERT_EQ(viewer.manipulatedFrame(), &frame);
  }

  // A drag with buttons held, sent as the window system would send it.
  void drag(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint from, QPoint to) {
    ondrel::testing::dragMouse(&viewer, button, from, to, modifiers, 4);
  }

  void wheel(int delta, Qt::KeyboardModifiers modifiers) { ondrel::testing::turnWheel(&viewer, delta, modifiers); }

  // The pose matches when the positions are within 1e-6 and the quaternion dot product is within
  // 1e-9 of plus or minus one. The absolute value accepts q and -q, which give the same rotation.
  static bool samePose(const ondrel::Frame& a, const Vec& position, const Quaternion& orientation) {
    const Quaternion q = a.orientation();
    return (a.position() - position).norm() < 1e-6f &&
           std::fabs(std::fabs(q.x() * orientation.x() + q.y() * orientation.y() + q.z() * orientation.z() +
                               q.w() * orientation.w()) - 1.0) < 1e-9;
  }

  ondrel::ManipulatedFrame frame;
};

// With Control held, a right drag must carry the frame by exactly the mouse motion in the screen
// plane. It must not rotate the frame or move the camera.
TEST_F(ManipulatedFrameBindings, ControlRightDragKeepsTheFrameUnderTheMouse) {
  const ondrel::Camera& camera = *viewer.camera();
  const Vec cameraPosition = camera.position();
  const Vec start = camera.projectedCoordinatesOf(frame.position());
  // Truncating to whole pixels can put the press up to a pixel off the frame's projection; the
  // one-pixel tolerance below absorbs this.
  const QPoint from(int(start.x), int(start.y)), to = from + QPoint(80, -50);

  drag(Qt::RightButton, Qt::ControlModifier, from, to);

  const Vec end = camera.projectedCoordinatesOf(frame.position());
  EXPECT_NEAR(end.x - start.x, 80.0f, 1.0f);
  EXPECT_NEAR(end.y - start.y, -50.0f, 1.0f);
  // Projected z is depth, so an unchanged value means the frame moved in a plane parallel to the
  // screen.
  EXPECT_NEAR(end.z, start.z, 1e-4f);  // no motion in depth
  EXPECT_EQ(frame.orientation().angle(), 0.0);
  EXPECT_EQ(camera.position(), cameraPosition);
}

struct TurnCase {
  const char* name;
  QPoint motion;
  bool aboutUp;  // the camera axis the drag turns about: up, else right
};

class ControlLeftDrag : public ManipulatedFrameBindings, public ::testing::WithParamInterface<TurnCase> {};

// With Control held, a left drag must rotate the frame in place about a camera axis, and the
// camera must not move.
TEST_P(ControlLeftDrag, TurnsTheFrameAboutItsOrigin) {
  const ondrel::Camera& camera = *viewer.camera();
  const Vec cameraPosition = camera.position();
  const Vec position = frame.position();
  const Vec start = camera.projectedCoordinatesOf(position);
  const QPoint from(int(start.x), int(start.y));

  drag(Qt::LeftButton, Qt::ControlModifier, from, from + GetParam().motion);

  EXPECT_LT((frame.position() - position).norm(), 1e-6f);
  // A 90-pixel drag must turn the frame by more than 0.3 radians, so the axis read below is well
  // defined.
  EXPECT_GT(frame.orientation().angle(), 0.3);
  // The frame began unrotated, so its orientation's axis is the turn's axis in the world.
  const Vec turnAxis = frame.orientation().axis();
  const Vec expected = GetParam().aboutUp ? camera.upVector() : camera.rightVector();
  // The absolute value ignores which way the axis points; a cosine above 0.99 keeps the axis
  // within about 8 degrees of the expected camera axis.
  EXPECT_GT(std::fabs(turnAxis * expected), 0.99f) << turnAxis.x << " " << turnAxis.y << " " << turnAxis.z;
  EXPECT_EQ(camera.position(), cameraPosition);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlLeftDrag,
                         ::testing::Values(TurnCase{"Horizontal", QPoint(90, 0), true},
                                           TurnCase{"Vertical", QPoint(0, 90), false}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

class ControlWheel : public ManipulatedFrameBindings, public ::testing::WithParamInterface<int> {};

// The first case, 240, is a forward notch of double size and the second, -120, a single notch
// back. along is the cosine between the motion and the view direction, so its sign shows the
// direction.
TEST_P(ControlWheel, MovesTheFrameAlongTheViewDirection) {
  const int delta = GetParam();
  const Vec position = frame.position();
  const Vec cameraPosition = viewer.camera()->position();

  wheel(delta, Qt::ControlModifier);

  const Vec moved = frame.position() - position;
  // The assertion stops here, because unit() of a near-zero move would give no direction to test.
  ASSERT_GT(moved.norm(), 1e-3f);
  const float along = moved.unit() * viewer.camera()->viewDirection();
  if (delta > 0)
    EXPECT_GT(along, 0.999f);
  else
    EXPECT_LT(along, -0.999f);
  EXPECT_EQ(viewer.camera()->position(), cameraPosition);
}

INSTANTIATE_TEST_SUITE_P(ForwardAndBack, ControlWheel, ::testing::Values(240, -120));

class WithoutControl : public ManipulatedFrameBindings, public ::testing::WithParamInterface<Qt::MouseButton> {};

// Without Control, both drags and the wheel must go to the camera and leave the frame's pose as it
// was.
TEST_P(WithoutControl, TheCameraMoves) {
  const Vec position = frame.position();
  const Quaternion orientation = frame.orientation();
  const Vec cameraPosition = viewer.camera()->position();

  drag(GetParam(), Qt::NoModifier, {300, 200}, {380, 150});
  wheel(120, Qt::NoModifier);

  EXPECT_TRUE(samePose(frame, position, orientation));
  EXPECT_GT((viewer.camera()->position() - cameraPosition).norm(), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(LeftAndRight, WithoutControl, ::testing::Values(Qt::LeftButton, Qt::RightButton));

// Clearing the manipulated frame makes a right drag with Control move the camera again.
TEST_F(ManipulatedFrameBindings, WithNoFrameControlMovesTheCamera) {
  viewer.setManipulatedFrame(nullptr);
  EXPECT_EQ(viewer.manipulatedFrame(), nullptr);
  const Vec position = frame.position();
  const Vec cameraPosition = viewer.camera()->position();

  drag(Qt::RightButton, Qt::ControlModifier, {300, 200}, {380, 150});

  EXPECT_EQ(frame.position(), position);
  EXPECT_GT((viewer.camera()->position() - cameraPosition).norm(), 1e-3f);
}

}  // namespace
