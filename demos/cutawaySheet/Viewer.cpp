#include "Viewer.h"

#include "HelixRibbon.h"

namespace {
// z = 0 in the manipulated frame's coordinates; the side its z axis points to is kept.
const GLdouble planeEquation[4] = {0.0, 0.0, 1.0, 0.0};

// From here until the matching glPopMatrix, coordinates are the manipulated frame's.
void enterFrame(const ondrel::ManipulatedFrame& frame) {
  glPushMatrix();
  glMultMatrixd(frame.matrix());
}
}  // namespace

void Viewer::init() {
  restoreStateFromFile();
  help();
  // Never deleted: the viewer keeps it for the life of the program.
  setManipulatedFrame(new ondrel::ManipulatedFrame());
  glEnable(GL_CLIP_PLANE0);
}

void Viewer::draw() {
  const ondrel::ManipulatedFrame& frame = *manipulatedFrame();

  // The plane goes first, so the ribbon of this very frame is cut where the square is drawn.
  enterFrame(frame);
  glClipPlane(GL_CLIP_PLANE0, planeEquation);
  glPopMatrix();

  drawHelixRibbon(Precision::Single, Precision::Single);

  enterFrame(frame);
  glColor3f(0.8f, 0.8f, 0.8f);
  drawArrow(0.4f, 0.015f, 12);
  // Lifted onto the kept side so the plane never cuts its own square; it keeps the arrow's normal.
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, 0.001f);
  glVertex3f(-1.0f, 1.0f, 0.001f);
  glVertex3f(1.0f, 1.0f, 0.001f);
  glVertex3f(1.0f, -1.0f, 0.001f);
  glEnd();
  glPopMatrix();
}

QString Viewer::helpString() const {
  QString text("<h2>C u t a w a y S h e e t</h2>");
  text += "The standard OpenGL <i>GL_CLIP_PLANE</i> feature is used to add an additionnal clipping ";
  text += "plane in the scene, which position and orientation are set by a <b>ManipulatedFrame</b>.<br><br>";
  text += "Hold the <b>Control</b> key pressed down while using the mouse to modify the plane orientation (left button) ";
  text += "and position (right button) and to interactively see the clipped result.<br><br>";
  text += "Since the plane equation is defined with respect to the current modelView matrix, a constant equation (normal";
  text += "along the Z axis) can be used since we transformed the coordinates system using the <b>matrix()</b> method.";
  return text;
}
