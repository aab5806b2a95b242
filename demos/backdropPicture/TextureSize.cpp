#include "TextureSize.h"

#include <algorithm>
#include <cmath>

int textureDimensionFor(int imageDimension) {
  if (imageDimension <= 1) return 1;
  // The 0.001 keeps an exact power of two on itself while one pixel more moves up a power.
  const double x = double(imageDimension - 1) + 0.001;
  const int exponent = int(1.0 + std::log(x) / std::log(2.0));
  return 1 << exponent;
}

int textureSideLimit(int glMaximum, int longestScreenSide) {
  // A GL must take 64 texels a side; a screen we cannot measure does not limit.
  const int gl = std::max(glMaximum, 64);
  if (longestScreenSide <= 0) return gl;
  return std::min(gl, textureDimensionFor(longestScreenSide));
}

QSize cappedImageSize(const QSize& imageSize, int limit) {
  return {std::min(imageSize.width(), limit), std::min(imageSize.height(), limit)};
}
