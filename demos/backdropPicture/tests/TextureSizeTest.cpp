// The texture side chosen for each image side: the smallest power of two that holds it.
#include <QtTest>

#include "TextureSize.h"

class TextureSizeTest : public QObject {
  Q_OBJECT

private slots:
  void smallestPowerOfTwoNotBelow_data() {
    QTest::addColumn<int>("image");
    QTest::addColumn<int>("texture");
    const int cases[][2] = {{1, 1},     {2, 2},     {3, 4},       {4, 4},       {5, 8},     {256, 256},
                            {257, 512}, {300, 512}, {480, 512},   {511, 512},   {512, 512}, {640, 1024},
                            {1024, 1024}, {1025, 2048}, {4096, 4096}, {4097, 8192}};
    for (const auto& c : cases) QTest::addRow("%d", c[0]) << c[0] << c[1];
  }

  void smallestPowerOfTwoNotBelow() {
    QFETCH(int, image);
    QFETCH(int, texture);
    QCOMPARE(textureDimensionFor(image), texture);
  }

  void limitIsTheGlsAndTheScreens_data() {
    QTest::addColumn<int>("gl");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("limit");
    QTest::addRow("screen 1600") << 16384 << 1600 << 2048;
    QTest::addRow("screen 2048") << 16384 << 2048 << 2048;
    QTest::addRow("screen 2049") << 16384 << 2049 << 4096;
    QTest::addRow("gl 4096 below screen 5120") << 4096 << 5120 << 4096;
    QTest::addRow("no screen known") << 16384 << 0 << 16384;
    QTest::addRow("no gl answer") << 0 << 1600 << 64;
  }

  void limitIsTheGlsAndTheScreens() {
    QFETCH(int, gl);
    QFETCH(int, screen);
    QFETCH(int, limit);
    QCOMPARE(textureSideLimit(gl, screen), limit);
  }

  void onlySidesLongerThanTheLimitAreScaled_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("read");
    QTest::addRow("huge") << QSize(10000, 10000) << QSize(2048, 2048);
    QTest::addRow("wide") << QSize(5000, 300) << QSize(2048, 300);
    QTest::addRow("tall") << QSize(300, 3000) << QSize(300, 2048);
    QTest::addRow("fits") << QSize(2048, 1) << QSize(2048, 1);
  }

  void onlySidesLongerThanTheLimitAreScaled() {
    QFETCH(QSize, image);
    QFETCH(QSize, read);
    QCOMPARE(cappedImageSize(image, 2048), read);
  }
};

QTEST_APPLESS_MAIN(TextureSizeTest)
#include "TextureSizeTest.moc"
