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
};

QTEST_APPLESS_MAIN(TextureSizeTest)
#include "TextureSizeTest.moc"
