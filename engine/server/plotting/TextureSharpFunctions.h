// Octave's table of OpenGL calls, but textured drawing (text, images) is never multisampled.
// The renderer draws each text and image as one textured quad whose texture is padded to a
// power of two; multisampling shades the pixels its edges only partly cover with texture
// coordinates outside the picture, which show as stray lines along the edges. Drawn single-
// sampled, text and images come out exactly as in Octave's own figure windows.
#ifndef TELLURIX_ENGINE_TEXTURESHARPFUNCTIONS_H
#define TELLURIX_ENGINE_TEXTURESHARPFUNCTIONS_H

#include "OctaveOpenGL.h"

namespace tellurix {

class TextureSharpFunctions : public octave::opengl_functions {
public:
  void glEnable(GLenum capability) override;
  void glDisable(GLenum capability) override;

private:
  bool _multisampleHeld{false};  // turned off for the texture, to be turned on after it
};

} // namespace tellurix

#endif
