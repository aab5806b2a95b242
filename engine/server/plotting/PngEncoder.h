// RGB pixels to the bytes of a PNG file, fast: zlib's fastest level suits the flat colours of
// plots (a 560x420 figure in a few milliseconds, where the default level takes several times
// as long for a file hardly smaller).
#ifndef TELLURIX_ENGINE_PNGENCODER_H
#define TELLURIX_ENGINE_PNGENCODER_H

#include <cstddef>
#include <vector>

namespace tellurix {

// The 8 bytes every PNG file starts with; its IHDR chunk follows, sizes at bytes 16 and 20.
extern const unsigned char kPngSignature[8];

// PNG of width x height RGB pixels, 8 bits each, tightly packed, rows bottom-up (as OpenGL
// reads them) when bottomUp is true.
std::vector<unsigned char> encodePng(const unsigned char *rgb, int width, int height,
                                     bool bottomUp);

} // namespace tellurix

#endif
