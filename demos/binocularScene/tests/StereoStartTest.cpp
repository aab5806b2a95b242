// binocularScene in the test process: stereo switched on at start, and what a display
// without stereo buffers makes of it.
#include <QFile>
#include <QGLWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "DemoMain.h"
#include "Viewer.h"
#include "ondrel/ViewerState.h"
#include "ReadyViewer.h"

namespace {

const char* const noStereo = "Stereo not supported on this display";

bool displayOffersStereo() {
  QGLFormat stereo;
  stereo.setStereo(true);
  return demo::displayOffersStereo(stereo);
}

class StereoViewer : public Viewer {
public:
  using Viewer::helpString;
  using Viewer::keyPressEvent;
};

// The warnings sent through qWarning while it lives.
class Warnings {
public:
  Warnings() {
    active = this;
    _previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (active && type == QtWarningMsg) active->messages << text;
    });
  }
  ~Warnings() {
    qInstallMessageHandler(_previous);
    active = nullptr;
  }
  int count(const QString& text) const { return int(messages.count(text)); }
  QStringList messages;

private:
  static inline Warnings* active = nullptr;
  QtMessageHandler _previous;
};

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
  QGLFormat stereo;
  stereo.setStereo(true);
  QGLWidget widget(stereo);
  widget.resize(32, 32);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  EXPECT_EQ(demo::displayOffersStereo(stereo), widget.format().stereo());
}

TEST_F(StereoStart, WithoutStereoBuffersWarnsOnceAndStaysMono) {
  if (displayOffersStereo()) GTEST_SKIP() << "this display offers stereo";
  Warnings warnings;
  open("binocular.state");
  EXPECT_EQ(warnings.count(noStereo), 1) << warnings.messages.join('\n').toStdString();
  EXPECT_FALSE(viewer->displaysInStereo());
  // The mono context keeps its depth buffer.
  EXPECT_TRUE(viewer->format().depth());
}

TEST_F(StereoStart, StereoKeyWarnsAgainAndStaysMonoWithoutStereoBuffers) {
  if (displayOffersStereo()) GTEST_SKIP() << "this display offers stereo";
  open("binocular.state");
  Warnings warnings;
  int changes = 0;
  QObject::connect(viewer.get(), &Ondrel::stereoChanged, [&] { ++changes; });
  QTest::keyClick(viewer.get(), Qt::Key_S);
  EXPECT_EQ(warnings.count(noStereo), 1);
  EXPECT_FALSE(viewer->displaysInStereo());
  EXPECT_EQ(changes, 0);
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
  // The request reached the library: it either shows stereo or says why not.
  EXPECT_TRUE(viewer->displaysInStereo() || warnings.count(noStereo) == 1);
  EXPECT_EQ(viewer->displaysInStereo(), viewer->format().stereo());
}

}  // namespace
