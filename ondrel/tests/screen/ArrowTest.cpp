// drawArrow: a solid, lit arrow from the local origin along +z, of the given length and
// radius, round in as many facets as subdivisions asked for.
#include <algorithm>
#include <cmath>
#include <set>

#include "GLCapture.h"
#include "ReadyViewerTest.h"

using ondrel::testing::FedVertex;

namespace {

// Object coordinates of a vertex fed back under identity matrices in a 600x400 viewport.
struct Point {
  double x, y, z;
};
Point objectOf(const FedVertex& v) {
  return {v.window.x / 300.0 - 1.0, v.window.y / 200.0 - 1.0, 2.0 * v.window.z - 1.0};
}

class Arrow : public ondrel::testing::ReadyViewerTest<> {
protected:
  std::vector<FedVertex> arrowFeedback(float length, float radius, int subdivisions) {
    viewer.makeCurrent();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // A light from the side, so facets facing round the axis catch it differently.
    const GLfloat sideLight[4] = {1.0f, 0.5f, 0.3f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, sideLight);
    glColor3f(0.8f, 0.8f, 0.8f);
    const auto fed = ondrel::testing::feedbackOf([&] { Ondrel::drawArrow(length, radius, subdivisions); });
    glPopAttrib();
    return fed;
  }
};

struct ArrowCase {
  const char* name;
  float length, radius;
  int subdivisions;
};

class ArrowShapes : public Arrow, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowShapes, RunFromTheOriginAlongZ) {
  const auto [name, length, radius, subdivisions] = GetParam();
  const auto fed = arrowFeedback(length, radius, subdivisions);
  ASSERT_FALSE(fed.empty()) << "the arrow sent no polygon";

  double minZ = 1e9, maxZ = -1e9, sumX = 0, sumY = 0, widestShaft = 0;
  std::set<long> shaftAngles;
  for (const FedVertex& v : fed) {
    const Point p = objectOf(v);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
    sumX += p.x;
    sumY += p.y;
    // The shaft is the part below the middle: as thick as asked, no thicker.
    if (p.z < 0.5 * length) {
      const double r = std::hypot(p.x, p.y);
      widestShaft = std::max(widestShaft, r);
      if (r > 0.5 * radius) {
        // Tenths of a degree in [0, 360), so the seam at +-180 and 0/360 counts once.
        const double degrees = std::atan2(p.y, p.x) * 180.0 / M_PI + 360.0;
        shaftAngles.insert(std::lround(degrees * 10.0) % 3600);
      }
    }
  }
  const double tolerance = 1e-4;
  EXPECT_NEAR(minZ, 0.0, tolerance);
  EXPECT_NEAR(maxZ, length, tolerance);
  EXPECT_NEAR(widestShaft, radius, tolerance);
  // Round about the z axis...
  EXPECT_NEAR(sumX / double(fed.size()), 0.0, tolerance);
  EXPECT_NEAR(sumY / double(fed.size()), 0.0, tolerance);
  // ... in as many facets as asked.
  EXPECT_EQ(int(shaftAngles.size()), subdivisions);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowShapes,
                         ::testing::Values(ArrowCase{"CutawaySheetsArrow", 0.4f, 0.015f, 12},
                                           ArrowCase{"LongAndThin", 0.9f, 0.01f, 8},
                                           ArrowCase{"Fine", 0.5f, 0.03f, 24}),
                         [](const ::testing::TestParamInfo<ArrowCase>& info) { return info.param.name; });

TEST_F(Arrow, IsSolidAndLit) {
  const auto fed = arrowFeedback(0.4f, 0.015f, 12);
  // Facets facing different ways are lit differently, so the arrow gives normals.
  std::set<long> shades;
  for (const FedVertex& v : fed) shades.insert(std::lround(v.color[0] * 1000.0f));
  EXPECT_GT(shades.size(), 4u) << "the arrow's facets are all lit alike: no normals?";
  // The base is closed: a vertex on the axis at the origin.
  EXPECT_TRUE(std::any_of(fed.begin(), fed.end(), [](const FedVertex& v) {
    const Point p = objectOf(v);
    return std::hypot(p.x, p.y) < 1e-4 && std::fabs(p.z) < 1e-4;
  }));
}

TEST_F(Arrow, LeavesTheMatrixAsItFoundIt) {
  viewer.makeCurrent();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.1f, 0.2f, 0.3f);
  double before[16], after[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, before);
  Ondrel::drawArrow(0.4f, 0.015f, 12);
  glGetDoublev(GL_MODELVIEW_MATRIX, after);
  EXPECT_TRUE(std::equal(before, before + 16, after));
}

}  // namespace
