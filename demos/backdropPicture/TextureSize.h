// The texture side that holds an image side: textures here have power-of-two dimensions.
#pragma once

// The smallest power of two not less than imageDimension (which is at least 1).
int textureDimensionFor(int imageDimension);
