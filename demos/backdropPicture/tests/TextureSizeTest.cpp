// The texture side chosen for each image side: the smallest power of two that holds it.
#include <gtest/gtest.h>

#include <QSize>

#include "TextureSize.h"

namespace {

// Each pair is an image side, then its expected texture side: exact powers of two map to
// themselves, and one more than a power maps to the next.
TEST(TextureSize, SmallestPowerOfTwoNotBelow) {
  const int cases[][2] = {{1, 1},     {2, 2},     {3, 4},       {4, 4},       {5, 8},     {256, 256},
                          {257, 512}, {300, 512}, {480, 512},   {511, 512},   {512, 512}, {640, 1024},
                          {1024, 1024}, {1025, 2048}, {4096, 4096}, {4097, 8192}};
  for (const auto& c : cases) EXPECT_EQ(textureDimensionFor(c[0]), c[1]) << "image side " << c[0];
}

// Each case gives the GL's maximum, the screen's side and the expected limit: a screen side of 0
// leaves the GL's maximum, and a GL answer of 0 still yields 64.
TEST(TextureSize, LimitIsTheGlsAndTheScreens) {
  const struct {
    const char* name;
    int gl, screen, limit;
  } cases[] = {{"screen 1600", 16384, 1600, 2048},
               {"screen 2048", 16384, 2048, 2048},
               {"screen 2049", 16384, 2049, 4096},
               {"gl 4096 below screen 5120", 4096, 5120, 4096},
               {"no screen known", 16384, 0, 16384},
               {"no gl answer", 0, 1600, 64}};
  for (const auto& c : cases) EXPECT_EQ(textureSideLimit(c.gl, c.screen), c.limit) << c.name;
}

// Each side is checked against the 2048 limit on its own, so a wide image keeps its height and a
// side of exactly 2048 is not scaled.
TEST(TextureSize, OnlySidesLongerThanTheLimitAreScaled) {
  const struct {
    const char* name;
    QSize image, read;
  } cases[] = {{"huge", QSize(10000, 10000), QSize(2048, 2048)},
               {"wide", QSize(5000, 300), QSize(2048, 300)},
               {"tall", QSize(300, 3000), QSize(300, 2048)},
               {"fits", QSize(2048, 1), QSize(2048, 1)}};
  for (const auto& c : cases) EXPECT_EQ(cappedImageSize(c.image, 2048), c.read) << c.name;
}

}  // namespace
