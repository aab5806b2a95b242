/*
 * Checks the camera's matrices and projection against one another. The model-view matrix must undo
 * the frame's matrix, showEntireScene must centre a sphere of any radius and keep its rim inside
 * the 600 by 400 window and its depth between the clipping planes, and pixelGLRatio must turn a
 * pixel count into the world length that projects to it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ondrel/Camera.h"

using ondrel::Camera;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// Multiplies two 4x4 column-major matrices as out = a * b; index c * 4 + r holds column c, row r,
// so out must not alias a or b.
void multiply(const double a[16], const double b[16], double out[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      out[c * 4 + r] = 0;
      // Row r of a times column c of b: a's entry at (r, k) is a[k * 4 + r], and b's entry at (k,
      // c) is b[c * 4 + k].
      for (int k = 0; k < 4; ++k) out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    }
}

TEST(Camera, ModelViewIsTheInverseOfTheFrame) {
  Camera camera;
  camera.frame()->setPositionAndOrientation(Vec(1, 2, 3), Quaternion(Vec(1, 1, 0), 0.6));
  double mv[16], product[16];
  camera.getModelViewMatrix(mv);
  multiply(mv, camera.frame()->matrix(), product);
  // Indices 0, 5, 10 and 15 are the diagonal of a column-major 4x4, so the product must be the
  // identity.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0 : 0.0, 1e-6) << i;
}

TEST(Camera, ShowEntireSceneKeepsTheWholeSphereInView) {
  for (const auto& [radius, center] : {std::pair{1.0f, Vec()}, std::pair{25.0f, Vec(10, -3, 4)}}) {
    Camera camera;
    camera.setScreenWidthAndHeight(600, 400);
    camera.setSceneRadius(radius);
    camera.setSceneCenter(center);
    camera.showEntireScene();
    const Vec centre = camera.projectedCoordinatesOf(center);
    EXPECT_NEAR(centre.x, 300.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 200.0f, 1e-2f);
    // Points on the sphere across the view all land inside the window.
    for (const Vec& d : {camera.upVector(), -camera.upVector(), camera.rightVector(), -camera.rightVector()}) {
      const Vec p = camera.projectedCoordinatesOf(center + d * radius);
      EXPECT_GE(p.x, 0.0f);
      EXPECT_LE(p.x, 600.0f);
      EXPECT_GE(p.y, 0.0f);
      EXPECT_LE(p.y, 400.0f);
      // A depth strictly between 0 and 1 means the point lies between the near and far planes and
      // is not clipped.
      EXPECT_GT(p.z, 0.0f);
      EXPECT_LT(p.z, 1.0f);
    }
    // The near and far planes wrap the sphere.
    EXPECT_LT(camera.zNear(), camera.distanceToSceneCenter() - radius);
    EXPECT_GT(camera.zFar(), camera.distanceToSceneCenter() + radius);
  }
}

TEST(Camera, PixelRatioMatchesProjection) {
  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  const Vec c = camera.sceneCenter();
  const float ratio = camera.pixelGLRatio(c);
  const Vec a = camera.projectedCoordinatesOf(c);
  // Moving 100 * ratio world units sideways at the centre's depth should move the projection by
  // 100 pixels.
  const Vec b = camera.projectedCoordinatesOf(c + camera.rightVector() * (100.0f * ratio));
  EXPECT_NEAR(b.x - a.x, 100.0f, 1e-2f);
}

}  // namespace
