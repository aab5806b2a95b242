// The renderer brackets every textured quad with glEnable/glDisable(GL_TEXTURE_2D).
#include "TextureSharpFunctions.h"

namespace tellurix {

// Multisampling is turned off only if it was on, and that is noted, so the matching glDisable
// restores no more than this changed.
void TextureSharpFunctions::glEnable(GLenum capability) {
  if (capability == GL_TEXTURE_2D && ::glIsEnabled(GL_MULTISAMPLE)) {
    ::glDisable(GL_MULTISAMPLE);
    _multisampleHeld = true;
  }
  ::glEnable(capability);
}

void TextureSharpFunctions::glDisable(GLenum capability) {
  ::glDisable(capability);
  // Restored once, at the texture's end.
  if (capability == GL_TEXTURE_2D && _multisampleHeld) {
    ::glEnable(GL_MULTISAMPLE);
    _multisampleHeld = false;
  }
}

} // namespace tellurix
