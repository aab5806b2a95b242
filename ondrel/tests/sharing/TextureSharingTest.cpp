// Two viewers sharing OpenGL objects the Qt 6 way. CTest runs this program twice: with
// Qt::AA_ShareOpenGLContexts set before the QApplication (viewers in different windows share),
// and without it (ONDREL_TEST_NO_SHARING=1: only viewers in one window share, and a viewer given
// another window's viewer to share with says it cannot).
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "ReadyViewer.h"
#include "Warnings.h"
#include "ondrel/Ondrel.h"

namespace {

bool windowsShare() { return qEnvironmentVariableIsEmpty("ONDREL_TEST_NO_SHARING"); }

const QString cannotShare = QStringLiteral("cannot share OpenGL objects");

using ondrel::testing::Warnings;

// A 2 by 1 texture made in first's context, looked for in second's.
struct TextureSeen {
  bool exists = false;
  QByteArray texels;
};

TextureSeen textureMadeInFirstSeenInSecond(Ondrel& first, Ondrel& second) {
  first.makeCurrent();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char texels[8] = {10, 20, 30, 255, 200, 100, 50, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_2D, 0);
  glFinish();

  second.makeCurrent();
  TextureSeen seen;
  seen.exists = glIsTexture(texture);
  if (seen.exists) {
    glBindTexture(GL_TEXTURE_2D, texture);
    seen.texels.resize(8);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, seen.texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  first.makeCurrent();
  glDeleteTextures(1, &texture);
  return seen;
}

const QByteArray expectedTexels("\x0a\x14\x1e\xff\xc8\x64\x32\xff", 8);

TEST(TextureSharing, ViewersInTwoWindowsShareWhenTheApplicationAsksForIt) {
  Ondrel first;
  first.setStateFileName("first.state");
  ASSERT_TRUE(ondrel::testing::showReady(first));
  Warnings warnings;
  Ondrel second(nullptr, &first);
  second.setStateFileName("second.state");
  ASSERT_TRUE(ondrel::testing::showReady(second));

  EXPECT_EQ(QOpenGLContext::areSharing(first.context(), second.context()), windowsShare());
  const TextureSeen seen = textureMadeInFirstSeenInSecond(first, second);
  EXPECT_EQ(seen.exists, windowsShare());
  if (windowsShare()) EXPECT_EQ(seen.texels, expectedTexels);
  // Said once, and only where the two cannot share.
  EXPECT_EQ(warnings.containing(cannotShare), windowsShare() ? 0 : 1) << warnings.messages.join('\n').toStdString();
}

TEST(TextureSharing, ViewersInOneWindowAlwaysShare) {
  Warnings warnings;
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* first = new Ondrel;
  auto* second = new Ondrel(nullptr, first);
  first->setStateFileName("first.state");
  second->setStateFileName("second.state");
  layout->addWidget(first);
  layout->addWidget(second);
  window.resize(800, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->isReady() && second->isReady(); }, 10000));

  EXPECT_TRUE(QOpenGLContext::areSharing(first->context(), second->context()));
  const TextureSeen seen = textureMadeInFirstSeenInSecond(*first, *second);
  EXPECT_TRUE(seen.exists);
  EXPECT_EQ(seen.texels, expectedTexels);
  EXPECT_EQ(warnings.containing(cannotShare), 0) << warnings.messages.join('\n').toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // The Qt 6 way to share between windows: before the application object exists.
  if (windowsShare()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QTemporaryDir workingDirectory;
  if (!workingDirectory.isValid() || !QDir::setCurrent(workingDirectory.path())) return 2;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
