// Loading pictures into the backdrop texture: messages, texture sizes, extents, padding, and
// what a cancel or a bad file leaves behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "ProbedViewer.h"
#include "ReadyViewerTest.h"
#include "TestImages.h"
#include "TextureSize.h"
#include "Warnings.h"

namespace {

// A shown viewer and the warnings since it was shown; pictures are written to the test's own
// working folder.
class Loading : public ondrel::testing::ReadyViewerTest<ProbedViewer> {
protected:
  void SetUp() override {
    ReadyViewerTest::SetUp();
    log = std::make_unique<ondrel::testing::Warnings>();
  }

  // Loads path through the L key, as a user would.
  void load(const QString& path) {
    viewer.nextImageFile = path;
    QTest::keyClick(&viewer, Qt::Key_L);
  }

  static QString folder() { return QDir::currentPath(); }

  std::unique_ptr<ondrel::testing::Warnings> log;
};

struct Format {
  const char* format;
  QSize image, texture;
};

class LoadingEveryFormat : public Loading, public ::testing::WithParamInterface<Format> {};

TEST_P(LoadingEveryFormat, LoadsEveryFormatAndEdgeSize) {
  const auto [format, imageSize, textureSize] = GetParam();
  const QString path = testimages::writeQuadrants(folder(), imageSize, format);

  load(path);

  QStringList expected{QString("Loading %1, %2x%3 pixels").arg(path).arg(imageSize.width()).arg(imageSize.height())};
  if (imageSize != textureSize)
    expected << QString("Image size set to %1x%2 pixels").arg(textureSize.width()).arg(textureSize.height());
  EXPECT_EQ(log->own(), expected);
  EXPECT_EQ(viewer.textureSize(), textureSize);
  EXPECT_FLOAT_EQ(viewer.extentS(), float(imageSize.width()) / float(textureSize.width()));
  EXPECT_FLOAT_EQ(viewer.extentT(), float(imageSize.height()) / float(textureSize.height()));
}

std::vector<Format> everyFormatAndEdgeSize() {
  std::vector<Format> rows;
  for (const char* format : {"png", "jpg", "xpm"}) {
    rows.push_back({format, {256, 256}, {256, 256}});
    rows.push_back({format, {300, 200}, {512, 256}});
    rows.push_back({format, {257, 1}, {512, 1}});
    rows.push_back({format, {1, 1}, {1, 1}});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadingEveryFormat, ::testing::ValuesIn(everyFormatAndEdgeSize()),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           const Format& f = info.param;
                           return std::string(f.format) + "_" + std::to_string(f.image.width()) + "x" +
                                  std::to_string(f.image.height());
                         });

TEST_F(Loading, PadsThePictureIntoTheTopLeftCorner) {
  load(testimages::writeQuadrants(folder(), {300, 200}, "png"));
  const QImage texels = viewer.textureImage();
  EXPECT_EQ(texels.size(), QSize(512, 256));

  // Texture rows run bottom-up: the picture's top row is the texture's last one.
  const auto texel = [&](int column, int pictureRow) { return texels.pixelColor(column, 255 - pictureRow); };
  EXPECT_EQ(texel(0, 0), testimages::topLeft);
  EXPECT_EQ(texel(299, 0), testimages::topRight);
  EXPECT_EQ(texel(0, 199), testimages::bottomLeft);
  EXPECT_EQ(texel(299, 199), testimages::bottomRight);
  // Everything right of and below the picture is zero: black (opaque, as the picture has no alpha).
  const QColor zero(0, 0, 0);
  for (int row : {0, 100, 199, 200, 255}) EXPECT_EQ(texel(300, row), zero) << "row " << row;
  for (int column : {0, 150, 299, 511}) EXPECT_EQ(texel(column, 200), zero) << "column " << column;
  EXPECT_EQ(texel(511, 255), zero);
}

// A picture larger than any texture worth making is scaled down once while it is read; it
// still fills the texture by the padding rule, so the backdrop looks as before.
TEST_F(Loading, HugePictureIsScaledDownToTheLargestTexture) {
  // No texture side beyond the power of two that holds the screen's longest side.
  int screenSide = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QSize pixels = screen->size() * screen->devicePixelRatio();
    screenSide = std::max({screenSide, pixels.width(), pixels.height()});
  }
  ASSERT_GT(screenSide, 0);
  const int limit = textureDimensionFor(screenSide);
  const QSize huge(limit + 600, limit + 20);
  const QString path = testimages::writeQuadrants(folder(), huge, "png");

  // While it loads the window is kept painted (timers run), with a wait cursor and a message.
  bool busySeen = false, messageSeen = false;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    busySeen = busySeen || (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    messageSeen = messageSeen || viewer.message().contains(QFileInfo(path).fileName());
  });
  sampler.start(10);
  load(path);
  sampler.stop();
  EXPECT_TRUE(busySeen) << "no wait cursor, or the window froze, during the load";
  EXPECT_TRUE(messageSeen) << "no message during the load";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  EXPECT_EQ(log->own(),
            QStringList({QString("Loading %1, %2x%3 pixels").arg(path).arg(huge.width()).arg(huge.height()),
                         QString("Image scaled down to %1x%1 pixels to fit the largest texture").arg(limit)}));
  EXPECT_EQ(viewer.textureSize(), QSize(limit, limit));
  EXPECT_FLOAT_EQ(viewer.extentS(), 1.0f);
  EXPECT_FLOAT_EQ(viewer.extentT(), 1.0f);
  const QImage texels = viewer.textureImage();
  // Rows run bottom-up; well inside each quadrant the colour is the picture's own.
  EXPECT_EQ(texels.pixelColor(100, limit - 101), testimages::topLeft);
  EXPECT_EQ(texels.pixelColor(limit - 101, limit - 101), testimages::topRight);
  EXPECT_EQ(texels.pixelColor(100, 100), testimages::bottomLeft);
  EXPECT_EQ(texels.pixelColor(limit - 101, 100), testimages::bottomRight);

  // One side too long, the other padded as before.
  log->clear();
  const QString wide = testimages::writeQuadrants(folder(), {limit + 904, 300}, "png");
  load(wide);
  EXPECT_EQ(log->own(),
            QStringList({QString("Loading %1, %2x300 pixels").arg(wide).arg(limit + 904),
                         QString("Image scaled down to %1x300 pixels to fit the largest texture").arg(limit),
                         QString("Image size set to %1x512 pixels").arg(limit)}));
  EXPECT_EQ(viewer.textureSize(), QSize(limit, 512));
  EXPECT_FLOAT_EQ(viewer.extentT(), 300.0f / 512.0f);
}

struct BadFile {
  const char* name;
  std::function<QString(const QString& folder)> write;
};

class LoadingABadFile : public Loading, public ::testing::WithParamInterface<BadFile> {};

TEST_P(LoadingABadFile, KeepsTheEarlierPicture) {
  const QString path = GetParam().write(folder());
  load(testimages::writeQuadrants(folder(), {300, 200}, "png"));
  const QImage texelsBefore = viewer.textureImage();
  log->clear();

  load(path);

  EXPECT_EQ(log->own(), QStringList{"Unable to load file, unsupported file format"});
  // Said in the window too, with the file's name.
  EXPECT_TRUE(viewer.message().contains(QFileInfo(path).fileName())) << viewer.message().toStdString();
  EXPECT_EQ(viewer.textureSize(), QSize(512, 256));
  EXPECT_EQ(viewer.textureImage(), texelsBefore);
  EXPECT_FLOAT_EQ(viewer.extentS(), 300.0f / 512.0f);
  EXPECT_FLOAT_EQ(viewer.extentT(), 200.0f / 256.0f);
  EXPECT_TRUE(viewer.isBackdropShown());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadingABadFile,
    ::testing::Values(BadFile{"MissingFile", [](const QString& f) { return QDir(f).filePath("no-such-picture.png"); }},
                      BadFile{"TruncatedPng", [](const QString& f) { return testimages::writeTruncatedPng(f); }},
                      BadFile{"TextNamedPng", [](const QString& f) { return testimages::writeTextAsPng(f); }},
                      BadFile{"EmptyJpg", [](const QString& f) { return testimages::writeEmptyJpg(f); }},
                      BadFile{"AFolder", [](const QString& f) { return f; }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(Loading, CancelChangesNothing) {
  load(testimages::writeQuadrants(folder(), {257, 1}, "xpm"));
  const QImage texelsBefore = viewer.textureImage();
  const int framesBefore = viewer.framesDrawn;
  log->clear();

  load(QString());

  EXPECT_EQ(log->own(), QStringList());
  EXPECT_EQ(viewer.textureImage(), texelsBefore);
  EXPECT_FLOAT_EQ(viewer.extentS(), 257.0f / 512.0f);
  EXPECT_FLOAT_EQ(viewer.extentT(), 1.0f);
  EXPECT_EQ(viewer.framesDrawn, framesBefore);
}

struct Modifiers {
  const char* name;
  Qt::KeyboardModifiers held;
};

class LoadingWithModifiers : public Loading, public ::testing::WithParamInterface<Modifiers> {};

TEST_P(LoadingWithModifiers, LLoadsWhateverModifiersAreHeld) {
  const int callsBefore = viewer.chooserCalls;
  viewer.nextImageFile = testimages::writeQuadrants(folder(), {256, 256}, "png");
  QTest::keyClick(&viewer, Qt::Key_L, GetParam().held);
  EXPECT_EQ(viewer.chooserCalls, callsBefore + 1);
  EXPECT_EQ(viewer.chooserParent, static_cast<QWidget*>(&viewer));
  EXPECT_EQ(viewer.textureSize(), QSize(256, 256));
}

INSTANTIATE_TEST_SUITE_P(Held, LoadingWithModifiers,
                         ::testing::Values(Modifiers{"None", Qt::NoModifier}, Modifiers{"Shift", Qt::ShiftModifier},
                                           Modifiers{"Control", Qt::ControlModifier}),
                         [](const ::testing::TestParamInfo<Modifiers>& info) { return std::string(info.param.name); });

}  // namespace
