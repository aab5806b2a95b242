#include "TextureSize.h"

#include <cmath>

int textureDimensionFor(int imageDimension) {
  if (imageDimension <= 1) return 1;
  // The 0.001 keeps an exact power of two on itself while one pixel more moves up a power.
  const double x = double(imageDimension - 1) + 0.001;
  const int exponent = int(1.0 + std::log(x) / std::log(2.0));
  return 1 << exponent;
}
