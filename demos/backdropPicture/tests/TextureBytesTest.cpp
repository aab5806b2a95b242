// The backdrop texture's bytes, byte for byte, for picture files of every kind the dialog
// offers: the RGBA rows, bottom row first, that the viewer uploaded before it moved to
// QOpenGLWidget, when Qt 5's own OpenGL module converted the picture. The expected digests were
// read back from the texture of that viewer (commit 8c84c01) loading these same files.
#include <QCryptographicHash>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Warnings.h"
#include "ProbedViewer.h"
#include "ReadyViewer.h"

namespace {

struct KnownTexture {
  const char* file;
  QSize textureSize;
  const char* sha1;  // of the texture's RGBA bytes, row 0 (t = 0) first
};

std::ostream& operator<<(std::ostream& out, const KnownTexture& known) { return out << known.file; }

// Opaque and translucent pixels, a palette with transparency, grey, 16 bits a channel, JPEG
// and XPM; sizes that need padding and one that does not.
const KnownTexture knownTextures[] = {
    {"quadrants-300x200.png", {512, 256}, "4a4b2943b2b8e98aa1e8cadc2919c7ca5dc599cf"},
    {"quadrants-33x17.jpg", {64, 32}, "21a9bc2a88ff6a2cf40a0e90122371e640fe56ad"},
    {"quadrants-9x5.xpm", {16, 8}, "481e11ac09ae53d1fa7626b98d50608ec7cf1704"},
    {"alpha-gradient-37x23.png", {64, 32}, "a133916c855f08eb412edd4c7b02471cebc5ffd4"},
    {"palette-20x12.png", {32, 16}, "9182076ec392459399d1ad111e90efe22c05e08f"},
    {"grey-16x16.png", {16, 16}, "424b85a246473687627c68f5573e915f17dde4a1"},
    {"deep-19x7.png", {32, 8}, "9b0120097171b41d77fc8d88bc2f7beed9a2181c"},
    {"pixel-1x1.png", {1, 1}, "7d7bf12831b5627b836e06be670c2258ddf34d43"},
    {"tiny-3x2.png", {4, 2}, "9a3ddae4bd3367ad484a283f212c36be3cb1b8a2"},
};

QString imagePath(const char* file) { return QStringLiteral(BACKDROP_TEST_IMAGES "/") + QLatin1String(file); }

QByteArray textureBytes(ProbedViewer& viewer) {
  const QImage texels = viewer.textureImage();
  return QByteArray(reinterpret_cast<const char*>(texels.constBits()), int(texels.sizeInBytes()));
}

class TextureBytes : public ::testing::TestWithParam<KnownTexture> {
protected:
  void SetUp() override { ASSERT_TRUE(ondrel::testing::showReady(viewer)); }

  QByteArray load(const char* file) {
    viewer.nextImageFile = imagePath(file);
    QTest::keyClick(&viewer, Qt::Key_L);
    return textureBytes(viewer);
  }

  ProbedViewer viewer;
};

TEST_P(TextureBytes, AreTheBytesTheFormerViewerUploaded) {
  const KnownTexture& known = GetParam();
  ondrel::testing::Warnings log;
  const QByteArray bytes = load(known.file);
  ASSERT_TRUE(log.own().value(0).startsWith("Loading ")) << log.own().join('\n').toStdString();
  EXPECT_EQ(viewer.textureSize(), known.textureSize);
  EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString(), known.sha1);
}

INSTANTIATE_TEST_SUITE_P(PictureFiles, TextureBytes, ::testing::ValuesIn(knownTextures),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The smallest of them spelt out: straight (not premultiplied) RGBA, the picture's bottom row
// first, the padding column zero.
TEST(TinyTexture, HoldsStraightRgbaBottomRowFirstAndZeroPadding) {
  ProbedViewer viewer;
  ASSERT_TRUE(ondrel::testing::showReady(viewer));
  viewer.nextImageFile = imagePath("tiny-3x2.png");
  QTest::keyClick(&viewer, Qt::Key_L);
  const QByteArray bytes = textureBytes(viewer);
  const unsigned char expected[] = {
      1,  2,   3,   4,   90,  180, 45,  77,  255, 255, 255, 255, 0, 0, 0, 0,  // bottom row
      255, 0,  0,   255, 0,   128, 255, 200, 10,  20,  30,  0,   0, 0, 0, 0,  // top row
  };
  ASSERT_EQ(bytes.size(), int(sizeof expected));
  for (int i = 0; i < bytes.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(bytes[i]), expected[i]) << "byte " << i;
}

}  // namespace
