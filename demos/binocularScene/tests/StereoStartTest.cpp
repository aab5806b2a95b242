// binocularScene in the test process: stereo switched on at start, and what a display
// without stereo buffers makes of it.
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "DemoMain.h"
#include "Viewer.h"
#include "ondrel/ViewerState.h"
#include "ReadyViewer.h"
#include "Warnings.h"

namespace {

const char* const noStereo = "Stereo not supported on this display";

QSurfaceFormat stereoFormat() {
  QSurfaceFormat stereo;
  stereo.setStereo(true);
  return stereo;
}

bool displayOffersStereo() { return demo::displayOffersStereo(stereoFormat()); }

// Depth bits of the framebuffer the viewer draws into.
GLint depthBits(Ondrel& viewer) {
  viewer.makeCurrent();
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  return bits;
}

class StereoViewer : public Viewer {
public:
  using Viewer::helpString;
  using Viewer::keyPressEvent;
};

using ondrel::testing::Warnings;

class StereoStart : public ::testing::Test {
protected:
  void open(const QString& stateFile) {
    viewer = std::make_unique<StereoViewer>();
    viewer->setStateFileName(stateFile);
    ASSERT_TRUE(ondrel::testing::showReady(*viewer));
  }
  std::unique_ptr<StereoViewer> viewer;
};

TEST_F(StereoStart, ProbeAgreesWithTheContextAStereoWidgetGets) {
  QOpenGLWidget widget;
  widget.setFormat(stereoFormat());
  widget.resize(32, 32);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  ASSERT_TRUE(QTest::qWaitFor([&] { return widget.context() != nullptr; }));
  EXPECT_EQ(demo::displayOffersStereo(stereoFormat()), widget.context()->format().stereo());
}

TEST_F(StereoStart, WithoutStereoBuffersWarnsOnceAndShowsAnaglyphStereo) {
  if (displayOffersStereo()) GTEST_SKIP() << "this display offers stereo";
  Warnings warnings;
  open("binocular.state");
  EXPECT_EQ(warnings.count(noStereo), 1) << warnings.messages.join('\n').toStdString();
  EXPECT_TRUE(viewer->displaysInStereo());
  EXPECT_EQ(viewer->stereoFallback(), Ondrel::StereoFallback::Anaglyph);
  // The mono framebuffer keeps its depth buffer.
  EXPECT_GT(depthBits(*viewer), 0);
}

TEST_F(StereoStart, StereoKeyTurnsTheFallbackOffAndOnWarningAgainWithoutStereoBuffers) {
  if (displayOffersStereo()) GTEST_SKIP() << "this display offers stereo";
  open("binocular.state");
  Warnings warnings;
  int changes = 0;
  QObject::connect(viewer.get(), &Ondrel::stereoChanged, [&] { ++changes; });
  QTest::keyClick(viewer.get(), Qt::Key_S);
  EXPECT_FALSE(viewer->displaysInStereo());
  EXPECT_EQ(warnings.count(noStereo), 0);
  QTest::keyClick(viewer.get(), Qt::Key_S);
  EXPECT_TRUE(viewer->displaysInStereo());
  EXPECT_EQ(warnings.count(noStereo), 1);
  EXPECT_EQ(changes, 2);
}

// Red is what only the left eye sees, cyan what only the right eye sees: the background
// (51, 51, 51) shows through the other channels there.
struct Fringes {
  int redOnly = 0, cyanOnly = 0;
};

Fringes fringesOf(const QImage& frame) {
  Fringes f;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb p = frame.pixel(x, y);
      const bool redFromScene = std::abs(qRed(p) - 51) > 20;
      const bool cyanFromScene = std::abs(qGreen(p) - 51) + std::abs(qBlue(p) - 51) > 20;
      f.redOnly += redFromScene && qGreen(p) == 51 && qBlue(p) == 51;
      f.cyanOnly += cyanFromScene && qRed(p) == 51;
    }
  return f;
}

TEST_F(StereoStart, AnaglyphFramesHoldRedAndCyanFringesBesideTheRibbon) {
  if (displayOffersStereo()) GTEST_SKIP() << "this display offers stereo";
  open("binocular.state");
  const Fringes stereo = fringesOf(viewer->renderFrame());
  EXPECT_GT(stereo.redOnly, 200);
  EXPECT_GT(stereo.cyanOnly, 200);

  // Mono has no such fringes: the ribbon's colours are whole there.
  viewer->setStereoDisplay(false);
  const Fringes mono = fringesOf(viewer->renderFrame());
  EXPECT_LT(mono.redOnly + mono.cyanOnly, stereo.redOnly / 10);
}

// Each eye is drawn with its own depth test: with the eyes brought together the anaglyph is
// the mono picture exactly, near parts of the ribbon hiding far ones as they should.
TEST_F(StereoStart, AnaglyphWithTheEyesTogetherIsTheMonoPicture) {
  if (displayOffersStereo()) GTEST_SKIP() << "this display offers stereo";
  open("binocular.state");
  viewer->camera()->setIODistance(0.0f);
  const QImage anaglyph = viewer->renderFrame();
  viewer->setStereoDisplay(false);
  const QImage mono = viewer->renderFrame();
  int differ = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) differ += anaglyph.pixel(x, y) != mono.pixel(x, y);
  EXPECT_EQ(differ, 0);
}

// Side by side: each half of the window holds one eye's whole picture of the ribbon.
TEST_F(StereoStart, SideBySideShowsTheRibbonInEachHalf) {
  if (displayOffersStereo()) GTEST_SKIP() << "this display offers stereo";
  open("binocular.state");
  viewer->setStereoFallback(Ondrel::StereoFallback::SideBySide);
  const QImage frame = viewer->renderFrame();
  int left = 0, right = 0;
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 600; x += 2)
      if (frame.pixel(x, y) != viewer->backgroundColor().rgb()) (x < 300 ? left : right) += 1;
  EXPECT_GT(left, 300);
  EXPECT_GT(right, 300);
  EXPECT_LT(std::abs(left - right), (left + right) / 5);
}

TEST_F(StereoStart, InitAsksForStereoAfterTheRestoreWhateverTheFileHeld) {
  // A file saved in mono: the restore switches stereo off, then init asks for it again.
  ondrel::ViewerState mono;
  mono.fieldOfView = 0.7f;
  mono.cameraPosition = ondrel::Vec(0, 0, 4);
  QFile file("mono.state");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(mono.toText().toUtf8());
  file.close();
  Warnings warnings;
  open("mono.state");
  EXPECT_FLOAT_EQ(viewer->camera()->fieldOfView(), 0.7f);
  // The request reached the library: it shows stereo, and says so where it falls back.
  EXPECT_TRUE(viewer->displaysInStereo());
  EXPECT_EQ(warnings.count(noStereo), viewer->quadBufferedStereo() ? 0 : 1);
}

}  // namespace
