// Drawing the backdrop: the quad OpenGL receives, the picture's corners in the window's
// corners, the ribbon in front, and the B key.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "GLCapture.h"
#include "ProbedViewer.h"
#include "ReadyViewerTest.h"
#include "TestImages.h"
#include "Warnings.h"

namespace {

// One vertex as feedback mode reports it: window position, colour, texture coordinate.
struct FedVertex {
  // Window position in pixels with y counting up from the bottom edge, which is how the expected
  // corners in the quad test are written.
  QPointF window;
  QColor colour;
  QPointF texture;
};

// Every polygon vertex draw sends, as the window sees it.
std::vector<FedVertex> captureFeedback(const std::function<void()>& draw) {
  std::vector<FedVertex> vertices;
  for (const ondrel::testing::FedVertex& v : ondrel::testing::feedbackOf(draw)) {
    // Any other token means drawBackdrop sent points, lines or bitmaps rather than a polygon, so
    // the run stops here instead of comparing the wrong primitive.
    if (v.kind != GL_POLYGON_TOKEN) qFatal("unexpected feedback token %d", v.kind);
    // Feedback reports colour as four floats from 0 to 1; turning it into a QColor lets the test
    // compare it exactly with Qt::white.
    vertices.push_back({{v.window.x, v.window.y},
                        QColor::fromRgbF(v.color[0], v.color[1], v.color[2], v.color[3]),
                        {v.texture[0], v.texture[1]}});
  }
  return vertices;
}

// Pixels a few steps in from each window corner, past the blur of linear filtering.
struct Corners {
  QColor topLeft, topRight, bottomLeft, bottomRight;
};

Corners cornersOf(const QImage& frame) {
  // Subtracting 5 puts the far sample 4 pixels in from the last column or row, matching the 4 used
  // at the near edges; in a 600 by 400 frame the samples sit at x 4 and 595 and at y 4 and 395.
  const int right = frame.width() - 5, bottom = frame.height() - 5;
  return {frame.pixelColor(4, 4), frame.pixelColor(right, 4), frame.pixelColor(4, bottom),
          frame.pixelColor(right, bottom)};
}

// The colour a frame shows where neither the picture nor the ribbon is drawn; the ribbon and B key
// tests compare pixels with it exactly.
const QColor background(51, 51, 51);

// A shown viewer and the warnings since it was shown; pictures are written to the test's own
// working folder.
class Drawing : public ondrel::testing::ReadyViewerTest<ProbedViewer> {
protected:
  void SetUp() override {
    ReadyViewerTest::SetUp();
    // Created after the base SetUp has shown the viewer, so warnings printed while it was shown
    // and initialised are not counted in log.
    log = std::make_unique<ondrel::testing::Warnings>();
  }

  void load(QSize size) {
    viewer.nextImageFile = testimages::writeQuadrants(QDir::currentPath(), size, "png");
    QTest::keyClick(&viewer, Qt::Key_L);
    // value(0) yields an empty string when nothing was logged, so a missing message fails this
    // check instead of reading past the list.
    EXPECT_EQ(log->own().value(0), QString("Loading %1, %2x%3 pixels")
                                       .arg(viewer.nextImageFile)
                                       .arg(size.width())
                                       .arg(size.height()));
  }

  // Exact equality holds because each quadrant is one flat colour and the samples lie past the
  // blur of linear filtering.
  void expectPictureInCorners(const QImage& frame) {
    const Corners corners = cornersOf(frame);
    EXPECT_EQ(corners.topLeft, testimages::topLeft);
    EXPECT_EQ(corners.topRight, testimages::topRight);
    EXPECT_EQ(corners.bottomLeft, testimages::bottomLeft);
    EXPECT_EQ(corners.bottomRight, testimages::bottomRight);
  }

  std::unique_ptr<ondrel::testing::Warnings> log;
};

struct Extents {
  const char* name;
  QSize imageSize;
  float extentS, extentT;
};

class DrawingExtents : public Drawing, public ::testing::WithParamInterface<Extents> {};

TEST_P(DrawingExtents, QuadCoversTheWindowWithThePicturesTexels) {
  const auto& [name, imageSize, extentS, extentT] = GetParam();
  load(imageSize);

  // A drawn frame first: the driver may still hold the window's size from before it was shown.
  viewer.renderFrame();
  // The matrix reads and feedback capture below need the viewer's own context to be current.
  viewer.makeCurrent();
  // Matrices read before and after drawBackdrop must match, so its switch into and out of screen
  // coordinates has to restore both stacks.
  double modelViewBefore[16], projectionBefore[16], modelViewAfter[16], projectionAfter[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelViewBefore);
  glGetDoublev(GL_PROJECTION_MATRIX, projectionBefore);
  const std::vector<FedVertex> vertices = captureFeedback([&] { viewer.drawBackdrop(); });
  glGetDoublev(GL_MODELVIEW_MATRIX, modelViewAfter);
  glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);

  // Window corner (bottom-up y) to the texture coordinate it must carry.
  const float bottomT = 1.0f - extentT;
  // These positions assume a 600 by 400 window; for 300x200, extentS is 300/512 = 0.5859 and
  // bottomT is 1 - 200/256 = 0.21875.
  const QVector<QPair<QPointF, QPointF>> expected = {{{0, 0}, {0, bottomT}},
                                                     {{0, 400}, {0, 1}},
                                                     {{600, 400}, {extentS, 1}},
                                                     {{600, 0}, {extentS, bottomT}}};
  ASSERT_GE(vertices.size(), 4u) << "the backdrop sent no quad";
  for (const FedVertex& vertex : vertices) {
    // Each vertex must land on one of the four corners and carry that corner's texture coordinate;
    // the loop after this one checks that every corner is reached, so the quad may come back in
    // any order or split into several polygons.
    auto match = std::find_if(expected.begin(), expected.end(), [&](const auto& corner) {
      return (corner.first - vertex.window).manhattanLength() < 0.01;
    });
    ASSERT_TRUE(match != expected.end()) << "a vertex off the window's corners";
    EXPECT_TRUE(qAbs(vertex.texture.x() - match->second.x()) < 1e-6);
    EXPECT_TRUE(qAbs(vertex.texture.y() - match->second.y()) < 1e-6);
    // Unlit and white, so the texture shows in its own colours.
    EXPECT_EQ(vertex.colour, QColor(Qt::white));
  }
  for (const auto& corner : expected) {
    EXPECT_TRUE(std::any_of(vertices.begin(), vertices.end(),
                        [&](const FedVertex& v) { return (corner.first - v.window).manhattanLength() < 0.01; }));
  }

  // The state the scene expects is back: lit, untextured, the camera's matrices.
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  // After drawing, texturing is off and lighting is on again, ready for the ribbon.
  EXPECT_TRUE(!glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(std::equal(modelViewBefore, modelViewBefore + 16, modelViewAfter));
  EXPECT_TRUE(std::equal(projectionBefore, projectionBefore + 16, projectionAfter));
}

// 257x1 takes a 512 by 1 texture, so extentS is 257/512 and extentT stays 1; 1x1 takes a 1 by 1
// texture, so both extents are 1.
INSTANTIATE_TEST_SUITE_P(Pictures, DrawingExtents,
                         ::testing::Values(Extents{"256x256", QSize(256, 256), 1.0f, 1.0f},
                                           Extents{"300x200", QSize(300, 200), 300.0f / 512.0f, 200.0f / 256.0f},
                                           Extents{"257x1", QSize(257, 1), 257.0f / 512.0f, 1.0f},
                                           Extents{"1x1", QSize(1, 1), 1.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<Extents>& info) { return std::string(info.param.name); });

struct Picture {
  const char* name;
  QSize imageSize;
};

class DrawingPictures : public Drawing, public ::testing::WithParamInterface<Picture> {};

TEST_P(DrawingPictures, WindowCornersShowThePicturesCorners) {
  load(GetParam().imageSize);
  expectPictureInCorners(viewer.renderFrame());
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawingPictures,
                         ::testing::Values(Picture{"Square256", QSize(256, 256)}, Picture{"Padded300x200", QSize(300, 200)}),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

// With one texel, every window corner shows that pixel's colour, which writeQuadrants makes the
// top-left one.
TEST_F(Drawing, OnePixelPictureFillsTheWindow) {
  load({1, 1});
  const Corners corners = cornersOf(viewer.renderFrame());
  for (const QColor& colour : {corners.topLeft, corners.topRight, corners.bottomLeft, corners.bottomRight})
    EXPECT_EQ(colour, testimages::topLeft);
}

TEST_F(Drawing, RibbonIsDrawnInFrontOfThePicture) {
  load({256, 256});
  // B hides the backdrop so that a frame of the ribbon alone can be rendered; the second press
  // shows it again.
  QTest::keyClick(&viewer, Qt::Key_B);
  EXPECT_TRUE(!viewer.isBackdropShown());
  const QImage alone = viewer.renderFrame();
  QTest::keyClick(&viewer, Qt::Key_B);
  const QImage withBackdrop = viewer.renderFrame();

  // Where the ribbon is drawn over the plain background, it must look the same over the picture.
  int ribbonPixels = 0, unchanged = 0, backgroundLeft = 0;
  for (int y = 0; y < alone.height(); ++y) {
    for (int x = 0; x < alone.width(); ++x) {
      const QRgb before = alone.pixel(x, y), after = withBackdrop.pixel(x, y);
      // A pixel that is background in the ribbon-only frame is not ribbon; once the picture is
      // shown it has to change, because the picture covers the whole window.
      if (QColor(before) == background) {
        backgroundLeft += QColor(after) == background;
        continue;
      }
      ++ribbonPixels;
      // Identical ribbon pixels show that the depth clear after the backdrop keeps the picture
      // from hiding any of the ribbon.
      unchanged += before == after;
    }
  }
  // Guards against a frame where the ribbon is missing, which would make the later checks pass
  // trivially.
  EXPECT_GT(ribbonPixels, 5000) << "only " << ribbonPixels << " ribbon pixels";
  EXPECT_EQ(unchanged, ribbonPixels);
  EXPECT_EQ(backgroundLeft, 0);
}

struct Modifiers {
  const char* name;
  Qt::KeyboardModifiers held;
};

class DrawingWithModifiers : public Drawing, public ::testing::WithParamInterface<Modifiers> {};

TEST_P(DrawingWithModifiers, BTogglesTheBackdropWithOneRedrawEach) {
  const Qt::KeyboardModifiers modifiers = GetParam().held;
  load({300, 200});
  const int frames = viewer.framesDrawn;

  QTest::keyClick(&viewer, Qt::Key_B, modifiers);
  EXPECT_TRUE(!viewer.isBackdropShown());
  EXPECT_EQ(viewer.framesDrawn, frames + 1);
  const Corners hidden = cornersOf(viewer.renderFrame());
  for (const QColor& colour : {hidden.topLeft, hidden.topRight, hidden.bottomLeft, hidden.bottomRight})
    EXPECT_EQ(colour, background);

  QTest::keyClick(&viewer, Qt::Key_B, modifiers);
  EXPECT_TRUE(viewer.isBackdropShown());
  // One redraw comes from the first B, one from renderFrame, and one from this B, so the count is
  // three more than before.
  EXPECT_EQ(viewer.framesDrawn, frames + 3);  // the key's redraw, after the one rendered above
  expectPictureInCorners(viewer.renderFrame());
}

INSTANTIATE_TEST_SUITE_P(Keys, DrawingWithModifiers,
                         ::testing::Values(Modifiers{"B", Qt::NoModifier}, Modifiers{"ShiftB", Qt::ShiftModifier},
                                           Modifiers{"ControlB", Qt::ControlModifier}),
                         [](const ::testing::TestParamInfo<Modifiers>& info) { return std::string(info.param.name); });

TEST_F(Drawing, HiddenBackdropSendsNothing) {
  load({256, 256});
  QTest::keyClick(&viewer, Qt::Key_B);
  viewer.makeCurrent();
  // With the backdrop hidden, drawBackdrop returns before sending any vertex.
  EXPECT_TRUE(captureFeedback([&] { viewer.drawBackdrop(); }).empty());
}

TEST_F(Drawing, FailedLoadLeavesThePictureOnScreen) {
  load({300, 200});
  log->clear();
  viewer.nextImageFile = testimages::writeTextAsPng(QDir::currentPath());
  QTest::keyClick(&viewer, Qt::Key_L);
  // The unreadable file logs only this warning, and the earlier texture stays in place.
  EXPECT_EQ(log->own(), QStringList{"Unable to load file, unsupported file format"});
  expectPictureInCorners(viewer.renderFrame());
}

TEST_F(Drawing, ResizingStretchesThePicture) {
  load({300, 200});
  const QImage texels = viewer.textureImage();
  viewer.resize(320, 480);
  // The window system may apply the resize only later, so the test waits for it, up to 30 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.size() == QSize(320, 480); }, 30000));
  EXPECT_EQ(viewer.size(), QSize(320, 480));
  const QImage frame = viewer.renderFrame();
  EXPECT_EQ(frame.size(), QSize(320, 480));
  expectPictureInCorners(frame);
  // The texture is the same: the quad follows width() and height(), so a resize stretches the
  // picture without loading it again.
  EXPECT_EQ(viewer.textureImage(), texels);
}

}  // namespace
