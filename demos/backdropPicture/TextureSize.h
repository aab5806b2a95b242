// The texture side that holds an image side: textures here have power-of-two dimensions, and
// none larger than the GL takes or the screen can show.
#pragma once

#include <QSize>

// The smallest power of two not less than imageDimension (which is at least 1).
int textureDimensionFor(int imageDimension);

// The longest texture side worth making: the GL's own limit, and no more than the power of two
// that holds the longest screen side (in device pixels), since the backdrop is never drawn
// larger than the window.
int textureSideLimit(int glMaximum, int longestScreenSide);

// The size an image of imageSize is read at so that its texture stays within limit (a power
// of two) a side: each side longer than limit scaled down to it, the other kept, since the
// backdrop stretches the picture over the window either way.
QSize cappedImageSize(const QSize& imageSize, int limit);
