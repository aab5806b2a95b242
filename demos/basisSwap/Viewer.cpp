#include "Viewer.h"

#include <GL/gl.h>

#include <cmath>

using ondrel::Vec;

namespace {
constexpr float stepCount = 50.0f;
constexpr double twoPi = 6.283185307179586;
}  // namespace

void Viewer::init() {
  restoreStateFromFile();
  // After the restore, so every start frames the same scene whatever the state file held.
  setSceneRadius(1.5f);
  camera()->showEntireScene();
  updateGL();
  setAxisIsDrawn(true);
  // The lines show their own colours, unshaded; draw() leaves lighting alone.
  glDisable(GL_LIGHTING);
  help();
}

void Viewer::draw() {
  glBegin(GL_LINES);
  for (float i = 0.0f; i < stepCount; ++i) {
    const float angle = twoPi * i / stepCount;
    // Each coordinate is formed in double precision and rounded to float once.
    const double c = std::cos(double(angle));
    const double s = std::sin(double(angle));
    const Vec onCircle(float(c), float(s), 0.0f);

    // Red: from the camera's position, the origin of its own coordinates.
    glColor3f(0.8f, 0.2f, 0.2f);
    glVertex3fv(camera()->frame()->inverseCoordinatesOf(Vec(0.0f, 0.0f, 0.0f)));
    glVertex3f(onCircle.x, onCircle.y, onCircle.z);

    // Green: from a small circle held in front of the camera.
    glColor3f(0.2f, 0.8f, 0.2f);
    glVertex3fv(camera()->frame()->inverseCoordinatesOf(Vec(float(0.3 * c), float(0.3 * s), -2.0f)));
    glVertex3f(onCircle.x, onCircle.y, onCircle.z);

    // Blue: from a circle fixed in the world.
    glColor3f(0.2f, 0.2f, 0.8f);
    glVertex3f(float(1.5 * c), float(1.5 * s), -1.0f);
    glVertex3f(onCircle.x, onCircle.y, onCircle.z);
  }
  glEnd();
}

QString Viewer::helpString() const {
  QString text("<h2>B a s i s S w a p</h2>");
  text += "This example illustrates how easy it is to switch between the camera and ";
  text += "the world coordinate systems using the <i>camera()->cameraCoordinatesOf()</i> ";
  text += "and <i>camera::worldCoordinatesOf()</i> functions.<br><br>";
  text += "You can create your own hierarchy of local coordinates systems and each of ";
  text += "them can be manipulated with the mouse (see the <i>cutawaySheet</i> and <i>tetheredLens</i> examples). ";
  text += "Standard functions allow you to convert from any local frame to any other, ";
  text += "the world/camera conversion presented here simply being an illustration.<br><br>";
  text += "See <i>examples/basisSwap.html</i> for an explanation of the meaning of these weird lines.";
  return text;
}
