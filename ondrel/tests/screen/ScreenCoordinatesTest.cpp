// startScreenCoordinatesSystem / stopScreenCoordinatesSystem: vertices in window pixels,
// either origin, and the matrices put back afterwards.
#include <algorithm>

#include "GLCapture.h"
#include "ReadyViewerTest.h"

using ondrel::testing::FedVertex;
using ondrel::testing::feedbackOf;

namespace {

// With upward set, y counts up from the bottom and the window coordinates equal the given ones.
// Otherwise y counts down from the top, and window y is 400 minus y; for example, (10, 20) lands
// at (10, 380).
struct PixelCase {
  const char* name;
  bool upward;
  int x, y;                      // the vertex given in screen coordinates
  double windowX, windowY;       // OpenGL window coordinates: origin bottom-left
};

class ScreenCoordinates : public ondrel::testing::ReadyViewerTest<> {};
class ScreenPixels : public ScreenCoordinates, public ::testing::WithParamInterface<PixelCase> {};

// One point is drawn between start and stop inside feedback mode, and its window position is read
// back.
TEST_P(ScreenPixels, VerticesAreWindowPixels) {
  const PixelCase& c = GetParam();
  viewer.makeCurrent();
  const auto fed = feedbackOf([&] {
    viewer.startScreenCoordinatesSystem(c.upward);
    glBegin(GL_POINTS);
    glVertex2i(c.x, c.y);
    glEnd();
    viewer.stopScreenCoordinatesSystem();
  });
  // Exactly one fed vertex means the coordinate system itself draws nothing.
  ASSERT_EQ(fed.size(), size_t(1));
  EXPECT_EQ(fed[0].kind, GL_POINT_TOKEN);
  EXPECT_NEAR(fed[0].window.x, c.windowX, 1e-3);
  EXPECT_NEAR(fed[0].window.y, c.windowY, 1e-3);
}

// The corner cases sit on the window's edges: (600, 400) maps to itself upward and to window y 0
// downward.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenPixels,
                         ::testing::Values(PixelCase{"UpwardNearOrigin", true, 10, 20, 10, 20},
                                           PixelCase{"UpwardFarCorner", true, 600, 400, 600, 400},
                                           PixelCase{"UpwardMiddle", true, 300, 100, 300, 100},
                                           PixelCase{"DownwardNearOrigin", false, 10, 20, 10, 380},
                                           PixelCase{"DownwardBottomRight", false, 600, 400, 600, 0},
                                           PixelCase{"DownwardMiddle", false, 300, 100, 300, 300}),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

// A non-identity frustum and a non-identity model-view matrix are set first, so a stop that merely
// loads identity would fail.
TEST_F(ScreenCoordinates, PreviousMatricesComeBack) {
  viewer.makeCurrent();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, -5);
  glRotatef(30, 0, 1, 0);
  double modelView[16], projection[16], modelViewAfter[16], projectionAfter[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  GLint depths[2], depthsAfter[2];
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depths[0]);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths[1]);

  // Both orientations run in turn in one context, so the second also shows the first left nothing
  // behind on the matrix stacks.
  for (bool upward : {true, false}) {
    viewer.startScreenCoordinatesSystem(upward);
    viewer.stopScreenCoordinatesSystem();
    glGetDoublev(GL_MODELVIEW_MATRIX, modelViewAfter);
    glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthsAfter[0]);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthsAfter[1]);
    EXPECT_TRUE(std::equal(modelView, modelView + 16, modelViewAfter)) << upward;
    EXPECT_TRUE(std::equal(projection, projection + 16, projectionAfter)) << upward;
    // Unchanged stack depths show that every push in start is matched by a pop in stop.
    EXPECT_EQ(depthsAfter[0], depths[0]);
    EXPECT_EQ(depthsAfter[1], depths[1]);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The mode was model-view before the loop, so the mode must also be back where it was.
    EXPECT_EQ(mode, GLint(GL_MODELVIEW));
  }
}

}  // namespace
