// The binocularScene program as a user starts it on this display: one warning on the
// console, and a first frame in which the near part of the ribbon hides the far part.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "ondrel/Camera.h"
#include "ondrel/ViewerState.h"

using ondrel::Camera;
using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// The middle of the ribbon across its width at fraction t of its length.
Vec ribbonMiddle(double t) {
  const double angle = 21.0 * t, radius = 0.9 - 0.8 * t;
  return Vec(float(radius * std::cos(angle)), float(t - 0.475), float(radius * std::sin(angle)));
}

TEST(BinocularSceneProgram, StartsWithOneWarningAndARibbonDrawnWithDepth) {
  // A reddish stretch near the bottom, facing the camera, and a bluish one near the top on
  // the far side, lined up on one line of sight: only a depth test shows the red one there.
  const double pi = 3.14159265358979;
  const Vec nearPoint = ribbonMiddle((pi / 2) / 21.0);
  const Vec farPoint = ribbonMiddle((3 * pi / 2 + 4 * pi) / 21.0);
  const Vec eye = nearPoint + 3.0f * (nearPoint - farPoint).unit();

  Camera camera;
  camera.setScreenWidthAndHeight(600, 400);
  camera.setPosition(eye);
  camera.setOrientation(Quaternion(Vec(0, 0, -1), -eye));
  const Vec nearPixel = camera.projectedCoordinatesOf(nearPoint);
  const Vec farPixel = camera.projectedCoordinatesOf(farPoint);
  ASSERT_LT(std::hypot(nearPixel.x - farPixel.x, nearPixel.y - farPixel.y), 1.0f);
  ASSERT_LT(nearPixel.z, farPixel.z);

  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  ondrel::ViewerState state;
  state.cameraPosition = camera.position();
  state.cameraOrientation = camera.orientation();
  state.fieldOfView = camera.fieldOfView();
  QFile file(QDir(home.path()).filePath(".binocularScene.ondrel"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(state.toText().toUtf8());
  file.close();

  const QString snapshot = QDir(home.path()).filePath("frame.png");
  QProcess program;
  program.setWorkingDirectory(home.path());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ONDREL_SNAPSHOT", snapshot);
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(BINOCULAR_SCENE_PROGRAM), QStringList());
  ASSERT_TRUE(program.waitForFinished(60000));
  const QString console = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << console.toStdString();
  EXPECT_EQ(console.split('\n').count("Stereo not supported on this display"), 1) << console.toStdString();

  const QImage frame(snapshot);
  ASSERT_EQ(frame.size(), QSize(600, 400));
  const QRgb seen = frame.pixel(int(nearPixel.x), int(nearPixel.y));
  // The headlight grazes the strip from below, so the red is dark; blue or background fail.
  EXPECT_GT(qRed(seen), 2 * qBlue(seen) + 20) << "pixel " << qRed(seen) << "," << qGreen(seen) << "," << qBlue(seen);
}

}  // namespace
