// What each level of the tube spiral sends: counts, and the first, second and last vertex
// with the exact float rounding of each step.
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>

#include "SketchViewer.h"
#include "ReadyViewer.h"

using ondrel::Vec;
using ondrel::testing::CapturedVertex;

namespace {

// One level of the tube. coarse picks drawSketch over drawFull, and strips and steps repeat the
// drawing loop's counts. primitives is strips * (steps - 1), e.g. 2 * 59 = 118 for the coarse
// level.
struct Level {
  const char* name;
  bool coarse;
  int strips;
  int steps;
  unsigned primitives;  // one quad per step after the first, in every strip
};

struct ExpectedVertex {
  Vec position;
  float color[3];
  Vec normal;
};

// The vertex of strip s, edge k at step t, formed with the documented roundings: the
// quotient t / T in double, every listed quantity rounded to float once.
ExpectedVertex roundedVertex(int s, int k, int t, const Level& level) {
  // Repeats drawTubeSpiral's operations and float and double conversions, so position and colour
  // can be compared bit for bit. At t = 0: ratio 0, angle 0, radius 1, centre (1, -0.5, 0).
  const double along = double(t) / level.steps;
  const float ratio = float(along);
  const float angle = float(21.0 * along);
  const float radius = float(1.0 - 0.5 * double(ratio));
  const Vec centre(float(radius * std::cos(double(angle))), float(double(ratio) - 0.5),
                   float(radius * std::sin(double(angle))));
  const float arc = float(3.0 * (s + k) / double(level.strips));
  const Vec normal(float(std::cos(double(arc)) * std::cos(double(angle))), float(std::sin(double(arc))),
                   float(std::cos(double(arc)) * std::sin(double(angle))));
  // The 0.2 offset and its sum with the centre are formed component by component in float.
  const Vec offset(float(0.2f * normal.x), float(0.2f * normal.y), float(0.2f * normal.z));
  return {Vec(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z),
          {float(1.0 - double(ratio)), float(s + k) / float(level.strips), ratio},
          normal};
}

// Vertices count as the same on exact position and all four colour components; normals are not
// compared.
bool sameVertex(const CapturedVertex& a, const CapturedVertex& b) {
  return a.position == b.position && std::equal(a.color, a.color + 4, b.color);
}

// The vertices of one quad (two feedback triangles) that the other quad lacks, the lower
// green (the edge k = 0) first.
std::vector<CapturedVertex> quadOnly(const std::vector<CapturedVertex>& all, size_t quad, size_t other) {
  // Each quad comes back as six feedback vertices, two triangles with two of them repeated, so it
  // holds four distinct vertices. Those also in the other quad are dropped and repeats are kept
  // once. For quad 0 against quad 1 this leaves step 0's two vertices.
  std::vector<CapturedVertex> only;
  for (size_t i = 6 * quad; i < 6 * quad + 6; ++i) {
    const auto inOther = std::any_of(all.begin() + 6 * other, all.begin() + 6 * other + 6,
                                     [&](const CapturedVertex& v) { return sameVertex(v, all[i]); });
    const auto seen = std::any_of(only.begin(), only.end(), [&](const CapturedVertex& v) { return sameVertex(v, all[i]); });
    if (!inOther && !seen) only.push_back(all[i]);
  }
  // The two edges of a band differ in green, (s + k) / strips, so ascending green puts edge k = 0
  // before k = 1.
  std::sort(only.begin(), only.end(), [](const auto& a, const auto& b) { return a.color[1] < b.color[1]; });
  return only;
}

struct QuadRange {
  size_t first, last;  // quads of one strip, inclusive
};

// The strips as feedback shows them: consecutive quads of one strip share an edge (two
// vertices), the last quad of a strip and the first of the next share nothing.
std::vector<QuadRange> splitIntoStrips(const std::vector<CapturedVertex>& vertices) {
  // Quad 0 opens the first strip. Each later quad is compared with the one before it: sharing two
  // vertices extends the current strip, sharing none opens a new one, and any other count throws.
  std::vector<QuadRange> strips{{0, 0}};
  for (size_t quad = 1; quad < vertices.size() / 6; ++quad) {
    // For example, the first quad of strip 1 has all four vertices absent from strip 0's last
    // quad, so shared is 4 - 4 = 0.
    const size_t shared = 4 - quadOnly(vertices, quad, quad - 1).size();
    if (shared == 2)
      strips.back().last = quad;
    else if (shared == 0)
      strips.push_back({quad, quad});
    else
      throw std::runtime_error("quads that are no quad strip");
  }
  return strips;
}

using VertexKey = std::array<float, 6>;  // position and colour

// Normals are left out of the key, since feedback returns them only approximately (see
// expectSent).
VertexKey keyOf(const Vec& position, const float* color) {
  return {position.x, position.y, position.z, color[0], color[1], color[2]};
}

void expectSent(const CapturedVertex& got, const ExpectedVertex& expected, const char* which) {
  SCOPED_TRACE(which);
  // Position and colour must match exactly; only the normal gets a tolerance.
  EXPECT_EQ(got.position.x, expected.position.x);
  EXPECT_EQ(got.position.y, expected.position.y);
  EXPECT_EQ(got.position.z, expected.position.z);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(got.color[c], expected.color[c]) << "colour " << c;
  // Normals come back through lighting arithmetic.
  EXPECT_NEAR(got.normal.x, expected.normal.x, 1e-6f);
  EXPECT_NEAR(got.normal.y, expected.normal.y, 1e-6f);
  EXPECT_NEAR(got.normal.z, expected.normal.z, 1e-6f);
}

void expectNear(const Vec& got, const Vec& expected, float tolerance) {
  EXPECT_NEAR(got.x, expected.x, tolerance);
  EXPECT_NEAR(got.y, expected.y, tolerance);
  EXPECT_NEAR(got.z, expected.z, tolerance);
}

// No state file name is set here. makeCurrent directs the direct drawing calls below into this
// viewer's context.
class TubeSpiral : public ::testing::TestWithParam<Level> {
protected:
  void SetUp() override {
    viewer = std::make_unique<SketchViewer>();
    ASSERT_TRUE(ondrel::testing::showReady(*viewer));
    viewer->makeCurrent();
  }
  // Calls the base Viewer levels directly, so nothing is added to the frames log.
  void drawLevel() {
    if (GetParam().coarse)
      viewer->drawSketch();
    else
      viewer->drawFull();
  }
  std::unique_ptr<SketchViewer> viewer;
};

TEST_P(TubeSpiral, SendsOneQuadStripOfTwoVerticesPerStepForEachBand) {
  const Level& level = GetParam();
  // countSubmitted and captureExactly each draw the level once more.
  EXPECT_EQ(countSubmitted([this] { drawLevel(); }).primitives, level.primitives);
  const auto vertices = captureExactly([this] { drawLevel(); });
  // Six feedback vertices per quad; a remainder would mean a split triangle pair.
  ASSERT_EQ(vertices.size() % 6, 0u);
  std::vector<int> stepsPerStrip;
  // A strip of last - first + 1 quads spans one step more than that, hence the + 2.
  for (const QuadRange& strip : splitIntoStrips(vertices)) stepsPerStrip.push_back(int(strip.last - strip.first) + 2);
  EXPECT_EQ(stepsPerStrip, std::vector<int>(size_t(level.strips), level.steps));
  int sent = 0;
  for (const int steps : stepsPerStrip) sent += 2 * steps;
  // Two vertices per step in every strip: 2 * 2 * 60 = 240 coarse, 2 * 50 * 600 = 60000 full.
  EXPECT_EQ(sent, level.coarse ? 240 : 60000);
}

TEST_P(TubeSpiral, EveryVertexOfEveryStripFollowsTheRounding) {
  const Level& level = GetParam();
  const auto vertices = captureExactly([this] { drawLevel(); });
  const auto strips = splitIntoStrips(vertices);
  ASSERT_EQ(strips.size(), size_t(level.strips));
  for (int s = 0; s < level.strips; ++s) {
    // The sets fold the vertices repeated between adjacent quads and triangles. Equal sizes plus
    // an empty difference mean the strip sent exactly the expected vertices.
    std::set<VertexKey> expected, sent;
    for (int t = 0; t < level.steps; ++t)
      for (int k = 0; k < 2; ++k) {
        const ExpectedVertex v = roundedVertex(s, k, t, level);
        expected.insert(keyOf(v.position, v.color));
      }
    for (size_t i = 6 * strips[s].first; i < 6 * strips[s].last + 6; ++i)
      sent.insert(keyOf(vertices[i].position, vertices[i].color));
    std::vector<VertexKey> unexpected;
    std::set_difference(sent.begin(), sent.end(), expected.begin(), expected.end(), std::back_inserter(unexpected));
    EXPECT_EQ(sent.size(), expected.size()) << "strip " << s;
    // gtest builds this message only when the check fails, that is when unexpected has at least
    // one element.
    EXPECT_TRUE(unexpected.empty()) << "strip " << s << ": " << unexpected.size() << " vertices off, first at ("
                                    << unexpected[0][0] << ", " << unexpected[0][1] << ", " << unexpected[0][2] << ")";
  }
}

TEST_P(TubeSpiral, FirstSecondAndLastVerticesFollowTheRounding) {
  const Level& level = GetParam();
  const auto vertices = captureExactly([this] { drawLevel(); }, true);
  const size_t quads = vertices.size() / 6;
  // Counts quads over all strips, which must equal strips * (steps - 1).
  ASSERT_EQ(quads, size_t(level.primitives));

  // leading holds step 0 of strip 0. trailing holds the final step of the last strip, and
  // trailing[1] is its edge k = 1.
  const auto leading = quadOnly(vertices, 0, 1);
  ASSERT_EQ(leading.size(), 2u);
  expectSent(leading[0], roundedVertex(0, 0, 0, level), "first");
  expectSent(leading[1], roundedVertex(0, 1, 0, level), "second");
  const auto trailing = quadOnly(vertices, quads - 1, quads - 2);
  ASSERT_EQ(trailing.size(), 2u);
  expectSent(trailing[1], roundedVertex(level.strips - 1, 1, level.steps - 1, level), "last");
}

TEST_P(TubeSpiral, EdgeVerticesLieWhereTheGeometrySays) {
  const Level& level = GetParam();
  const auto vertices = captureExactly([this] { drawLevel(); }, true);
  const size_t quads = vertices.size() / 6;
  const auto leading = quadOnly(vertices, 0, 1);
  const auto trailing = quadOnly(vertices, quads - 1, quads - 2);
  ASSERT_EQ(leading.size(), 2u);
  ASSERT_EQ(trailing.size(), 2u);

  // First: outward on the x axis at the bottom, pure red.
  expectNear(leading[0].position, Vec(1.2f, -0.5f, 0.0f), 1e-7f);
  // At s = 0, k = 0, t = 0, arc 0 and angle 0 give normal (1, 0, 0), so the vertex is at (1, -0.5,
  // 0) + 0.2 (1, 0, 0). Its colour is (1 - 0, 0, 0).
  expectNear(leading[0].normal, Vec(1, 0, 0), 1e-6f);
  EXPECT_EQ(leading[0].color[0], 1.0f);
  EXPECT_EQ(leading[0].color[1], 0.0f);
  EXPECT_EQ(leading[0].color[2], 0.0f);

  // Second: the far edge of the first band, at arc angle 3 / S.
  const double arc = 3.0 / level.strips;
  // With angle 0 the normal is (cos arc, sin arc, 0), added at 0.2 times to the centre (1, -0.5,
  // 0). For example, the coarse level has arc 1.5.
  expectNear(leading[1].position, Vec(float(1 + 0.2 * std::cos(arc)), float(-0.5 + 0.2 * std::sin(arc)), 0.0f), 1e-6f);
  expectNear(leading[1].normal, Vec(float(std::cos(arc)), float(std::sin(arc)), 0.0f), 1e-6f);
  EXPECT_NEAR(leading[1].color[1], 1.0 / level.strips, 1e-7);

  // Last: one step short of the top, at the end of the open arc (alpha = 3).
  const double r = double(level.steps - 1) / level.steps, angle = 21.0 * r, radius = 1.0 - 0.5 * r;
  // At t = steps - 1 and k = 1 the arc is 3 * strips / strips = 3; the coarse level has r = 59 /
  // 60.
  const Vec normal(float(std::cos(3.0) * std::cos(angle)), float(std::sin(3.0)), float(std::cos(3.0) * std::sin(angle)));
  expectNear(trailing[1].normal, normal, 1e-6f);
  // A looser bound than the normal's, since the position adds centre and offset, each rounded.
  expectNear(trailing[1].position,
             Vec(float(radius * std::cos(angle)), float(r - 0.5), float(radius * std::sin(angle))) + 0.2f * normal, 2e-6f);
  // Red is 1 - r = 1 / steps and blue is r. Green is (strips - 1 + 1) / strips, exactly 1.
  EXPECT_NEAR(trailing[1].color[0], 1.0 / level.steps, 1e-7);
  EXPECT_EQ(trailing[1].color[1], 1.0f);
  EXPECT_NEAR(trailing[1].color[2], r, 1e-7);
}

TEST_P(TubeSpiral, EveryNormalHasUnitLength) {
  const auto vertices = captureExactly([this] { drawLevel(); }, true);
  ASSERT_FALSE(vertices.empty());
  float worst = 0.0f;
  // Tracks the largest deviation from unit length over every captured normal.
  for (const auto& v : vertices) worst = std::max(worst, std::fabs(v.normal.norm() - 1.0f));
  EXPECT_LT(worst, 2e-6f);
}

// The full level has 29950 quads and the coarse level 118; each name labels its instance.
INSTANTIATE_TEST_SUITE_P(Levels, TubeSpiral,
                         ::testing::Values(Level{"full", false, 50, 600, 50 * 599},
                                           Level{"coarse", true, 2, 60, 2 * 59}),
                         [](const ::testing::TestParamInfo<Level>& info) { return std::string(info.param.name); });

}  // namespace
