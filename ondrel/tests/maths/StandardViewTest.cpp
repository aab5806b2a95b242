/*
 * Checks that each standard view orientation looks at the scene from its named side with its named
 * up, and that positionFraming with that orientation centres the scene in the window.
 * OrientationGizmo::axisEnds gives the on-screen end of each axis for an orientation, and viewAt
 * must map a click near an end back to its view. Switching between perspective and orthographic
 * must keep points in the plane through the pivot at the same pixel. An orthographic camera inside
 * the scene must still show points behind it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ondrel/Camera.h"
#include "ondrel/StandardView.h"

using ondrel::Camera;
using ondrel::OrientationGizmo;
using ondrel::Quaternion;
using ondrel::StandardView;
using ondrel::Vec;

namespace {

// looksFrom is the world direction from the scene to the camera (the camera's +z axis), and
// upOnScreen is the world direction of the camera's +y axis.
struct ViewCase {
  StandardView view;
  const char* name;
  Vec looksFrom;
  Vec upOnScreen;
};

// Top and Bottom look along the up axis, so their screen up has to be -z and +z instead of y.
const ViewCase viewCases[] = {
    {StandardView::Front, "Front", {0, 0, 1}, {0, 1, 0}},   {StandardView::Back, "Back", {0, 0, -1}, {0, 1, 0}},
    {StandardView::Left, "Left", {-1, 0, 0}, {0, 1, 0}},    {StandardView::Right, "Right", {1, 0, 0}, {0, 1, 0}},
    {StandardView::Top, "Top", {0, 1, 0}, {0, 0, -1}},      {StandardView::Bottom, "Bottom", {0, -1, 0}, {0, 0, 1}},
};

class StandardViews : public testing::TestWithParam<ViewCase> {};

TEST_P(StandardViews, LookFromTheirSideWithTheirUpAndFrameTheScene) {
  const ViewCase& c = GetParam();
  const Quaternion q = ondrel::standardViewOrientation(c.view);
  // The orientation maps camera axes to world axes, so the camera's +z points back toward where it
  // looks from.
  EXPECT_LT((q.rotate(Vec(0, 0, 1)) - c.looksFrom).norm(), 1e-6f);
  EXPECT_LT((q.rotate(Vec(0, 1, 0)) - c.upOnScreen).norm(), 1e-6f);
  EXPECT_LT((ondrel::standardViewSide(c.view) - c.looksFrom).norm(), 1e-6f);

  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  camera.setSceneCenter(Vec(1, 2, 3));
  camera.setSceneRadius(2.0f);
  // Asks for the position that frames a sphere of radius 2 at the scene centre when seen with
  // orientation q.
  const Vec at = camera.positionFraming(camera.sceneCenter(), 2.0f, q);
  camera.setOrientation(q);
  camera.setPosition(at);
  const Vec centre = camera.projectedCoordinatesOf(camera.sceneCenter());
  EXPECT_NEAR(centre.x, 300.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 200.0f, 1e-3f);
  // A positive dot product puts the camera on the looksFrom side of the scene centre.
  EXPECT_GT((at - camera.sceneCenter()) * c.looksFrom, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Each, StandardViews, testing::ValuesIn(viewCases),
                         [](const testing::TestParamInfo<ViewCase>& p) { return std::string(p.param.name); });

TEST(OrientationGizmo, AxisEndsAreWhereTheCameraSeesTheAxesAndPickTheirViews) {
  const QPointF centre(60, 340);
  // From the front: +x to the right, +y up, +z toward the viewer (at the centre, in front).
  const auto ends = OrientationGizmo::axisEnds(Quaternion(), centre);
  EXPECT_EQ(ends.back().view, StandardView::Front);
  EXPECT_EQ(ends.front().view, StandardView::Back);
  for (const auto& end : ends) {
    // Screen y grows downward, so the top end must lie at least 20 pixels above the centre, at a
    // smaller y.
    if (end.view == StandardView::Right) EXPECT_GT(end.pixel.x(), centre.x() + 20);
    if (end.view == StandardView::Top) EXPECT_LT(end.pixel.y(), centre.y() - 20);
  }
  for (const ViewCase& c : viewCases) {
    // The same oblique orientation for every view, so that no two ends land on the same pixel.
    const Quaternion q = Quaternion(Vec(1, 1, 0), 0.5) * Quaternion(Vec(0, 1, 0), 0.4);
    for (const auto& end : OrientationGizmo::axisEnds(q, centre)) {
      if (end.view != c.view) continue;
      // A click right on an end picks it, unless an end in front of it is there too.
      const auto picked = OrientationGizmo::viewAt(end.pixel + QPointF(2, -1), q, centre);
      ASSERT_TRUE(picked.has_value()) << c.name;
      EXPECT_EQ(*picked, c.view) << c.name;
    }
  }
  // A click 200 pixels right of the centre is far from every end and picks nothing.
  EXPECT_FALSE(OrientationGizmo::viewAt(centre + QPointF(200, 0), Quaternion(), centre).has_value());
}

TEST(Projection, SwitchingKeepsThePivotPlaneItsSizeOnScreen) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  camera.setPosition(Vec(0.3f, -0.2f, 5));
  camera.setPivotPoint(Vec(0.1f, 0.1f, 0.5f));
  // onPlane is offset only along the right and up vectors, so it stays in the plane through the
  // pivot that faces the camera.
  const Vec onPlane = camera.pivotPoint() + camera.rightVector() * 0.7f + camera.upVector() * 0.4f;
  const Vec nearer = camera.pivotPoint() + Vec(0.2f, 0.1f, 1.5f);
  const Vec perspective = camera.projectedCoordinatesOf(onPlane);
  const Vec nearerPerspective = camera.projectedCoordinatesOf(nearer);
  camera.setType(Camera::Type::Orthographic);
  const Vec ortho = camera.projectedCoordinatesOf(onPlane);
  EXPECT_NEAR(ortho.x, perspective.x, 1e-3f);
  EXPECT_NEAR(ortho.y, perspective.y, 1e-3f);
  // Off the pivot's plane the two differ: the switch did change the projection.
  EXPECT_GT((camera.projectedCoordinatesOf(nearer) - nearerPerspective).norm(), 5.0f);
  // Unprojection undoes projection, and a pixel's world size is the same everywhere.
  const Vec back = camera.unprojectedCoordinatesOf(camera.projectedCoordinatesOf(nearer));
  EXPECT_LT((back - nearer).norm(), 1e-4f);
  // In orthographic projection the world size of a pixel does not depend on depth.
  EXPECT_FLOAT_EQ(camera.pixelGLRatio(nearer), camera.pixelGLRatio(onPlane));
  // Switching back to perspective must restore the pixels that onPlane had at the start.
  camera.setType(Camera::Type::Perspective);
  const Vec again = camera.projectedCoordinatesOf(onPlane);
  EXPECT_NEAR(again.x, perspective.x, 1e-4f);
  EXPECT_NEAR(again.y, perspective.y, 1e-4f);
}

TEST(Projection, OrthographicViewShowsTheSceneFromInsideIt) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  camera.setType(Camera::Type::Orthographic);
  camera.showEntireScene();
  // The near plane may lie behind the camera: a camera moved into the scene still shows all of it.
  camera.setPosition(Vec(0, 0, 0.2f));
  camera.setPivotPoint(Vec(0, 0, -0.5f));
  const Vec behind = camera.projectedCoordinatesOf(Vec(0, 0, 0.9f));
  // A depth between 0 and 1 means the orthographic near plane reaches behind the camera, so that
  // point is not clipped.
  EXPECT_GT(behind.z, 0.0f);
  EXPECT_LT(behind.z, 1.0f);
}

}  // namespace
