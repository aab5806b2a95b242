// The OpenGL state a library drawing changes, saved and put back whole, the current colour and
// the material included, so the program's next drawing looks as it did.
#pragma once

#include <GL/gl.h>

namespace ondrel {

// Mesa's glPopAttrib sets a colour material from the colour current at the pop, before it puts
// that colour back, and a glColor equal to the current colour never reaches the material: a
// colour of ours left current at the pop would stay in the program's material. So colour
// material is off while we draw, and the colour goes back before the pop.
class SavedGLState {
public:
  explicit SavedGLState(GLbitfield bits) {
    glGetFloatv(GL_CURRENT_COLOR, _colour);
    glPushAttrib(bits | GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glDisable(GL_COLOR_MATERIAL);
  }
  ~SavedGLState() {
    glDisable(GL_COLOR_MATERIAL);
    glColor4fv(_colour);
    glPopAttrib();
  }
  SavedGLState(const SavedGLState&) = delete;
  SavedGLState& operator=(const SavedGLState&) = delete;

private:
  GLfloat _colour[4]{};
};

}  // namespace ondrel
