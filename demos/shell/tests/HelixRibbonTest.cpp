/*
 * Checks the ribbon's vertices through a feedback capture, once for each of three precision pairs:
 * their count and colours, the positions, colours and normals of the first and last steps, and
 * that two calls send the same positions and leave the last colour current with matrix mode,
 * lighting and the GL error flag unchanged. Each test first shows a 64 by 64 widget and makes its
 * context current, since capturing and the direct GL queries need one.
 */
#include <QOpenGLWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "GLCapture.h"
#include "HelixRibbon.h"

using ondrel::Vec;
using ondrel::testing::CapturedVertex;
using ondrel::testing::captureVertices;
using ondrel::testing::containsVertex;
using ondrel::testing::distinctVertices;

namespace {

class HelixRibbon : public ::testing::TestWithParam<std::pair<Precision, Precision>> {
protected:
  void SetUp() override {
    _context.resize(64, 64);
    _context.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&_context));
    ASSERT_TRUE(_context.isValid());
    _context.makeCurrent();
  }
  // Draws with the precisions of this run's parameter; withNormals is passed on so the first and
  // last step tests can also read normals.
  std::vector<CapturedVertex> capture(bool withNormals = false) {
    const auto [slope, rise] = GetParam();
    return captureVertices([=] { drawHelixRibbon(slope, rise); }, withNormals);
  }
  // Any window's OpenGL context will do: feedback mode draws nothing on screen.
  QOpenGLWidget _context;
};

// Allows for the rounding by which float and double arithmetic of the constants can differ near
// coordinates of size 1.
const float tolerance = 2e-6f;

TEST_P(HelixRibbon, SendsFourHundredVerticesInTwoHundredColours) {
  const auto distinct = distinctVertices(capture());
  EXPECT_EQ(distinct.size(), 400u);
  std::vector<float> reds;
  for (const auto& v : distinct)
    if (std::find(reds.begin(), reds.end(), v.color[0]) == reds.end()) reds.push_back(v.color[0]);
  EXPECT_EQ(reds.size(), 200u);
  // One strip of 199 quads, two triangles each.
  EXPECT_EQ(capture().size(), 199u * 2u * 3u);
}

// At i = 0, t and the angle are 0, so cos is 1 and sin 0: the outer vertex is (1, -0.5, 0) and the
// inner one 0.05 higher at radius 0.8, both coloured (1, 0.2, 0).
TEST_P(HelixRibbon, FirstStepIsOnTheXAxisInRedOrange) {
  const auto vertices = capture(true);
  const float color[3] = {1.0f, 0.2f, 0.0f};
  EXPECT_TRUE(containsVertex(vertices, Vec(1, -0.5f, 0), color, tolerance));
  EXPECT_TRUE(containsVertex(vertices, Vec(0.8f, -0.45f, 0), color, tolerance));
  for (const auto& v : vertices) {
    if ((v.position - Vec(1, -0.5f, 0)).norm() < tolerance) {
      EXPECT_NEAR(v.normal.x, 0.5f, 1e-4f);
      EXPECT_NEAR(v.normal.y, 0.8660254f, 1e-4f);
      EXPECT_NEAR(v.normal.z, 0.0f, 1e-4f);
    }
  }
}

TEST_P(HelixRibbon, LastStepIsNearlyBlueAtTheTop) {
  const auto vertices = capture(true);
  // i = 199 gives t = 0.995 and angle 21 · 0.995 = 20.895; radii 1 − 0.796 = 0.204 and 0.8 − 0.796
  // = 0.004, heights 0.495 and 0.545, colour (0.005, 0.2, 0.995).
  const double angle = 20.895;
  const float c = float(std::cos(angle)), s = float(std::sin(angle));
  const float color[3] = {0.005f, 0.2f, 0.995f};
  EXPECT_TRUE(containsVertex(vertices, Vec(0.204f * c, 0.495f, 0.204f * s), color, 1e-5f));
  EXPECT_TRUE(containsVertex(vertices, Vec(0.004f * c, 0.545f, 0.004f * s), color, 1e-5f));
  bool found = false;
  for (const auto& v : vertices) {
    if ((v.position - Vec(0.204f * c, 0.495f, 0.204f * s)).norm() < 1e-5f) {
      found = true;
      EXPECT_NEAR(v.normal.x, 0.5f * c, 1e-4f);
      EXPECT_NEAR(v.normal.y, 0.8660254f, 1e-4f);
      EXPECT_NEAR(v.normal.z, 0.5f * s, 1e-4f);
    }
  }
  // Without this the normal checks would pass when no vertex matched at all.
  EXPECT_TRUE(found);
}

TEST_P(HelixRibbon, TwoCallsSendTheSameAndLeaveTheLastColourCurrent) {
  const auto first = capture(), second = capture();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].position, second[i].position);

  // A colour unlike the ribbon's last one, so the reading below shows the ribbon's final glColor3f
  // rather than a colour left from before.
  glColor3f(0.1f, 0.1f, 0.1f);
  const auto [slope, rise] = GetParam();
  GLint modeBefore;
  glGetIntegerv(GL_MATRIX_MODE, &modeBefore);
  const GLboolean lightingBefore = glIsEnabled(GL_LIGHTING);
  drawHelixRibbon(slope, rise);
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_NEAR(color[0], 0.005f, 1e-6f);
  EXPECT_NEAR(color[1], 0.2f, 1e-6f);
  EXPECT_NEAR(color[2], 0.995f, 1e-6f);
  GLint modeAfter;
  glGetIntegerv(GL_MATRIX_MODE, &modeAfter);
  EXPECT_EQ(modeBefore, modeAfter);
  EXPECT_EQ(lightingBefore, glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Precisions, HelixRibbon,
                         ::testing::Values(std::pair{Precision::Double, Precision::Double},
                                           std::pair{Precision::Single, Precision::Single},
                                           std::pair{Precision::Double, Precision::Single}));

}  // namespace
