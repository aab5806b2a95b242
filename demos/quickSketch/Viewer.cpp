#include "Viewer.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

using ondrel::Vec;

namespace {

// One GL_QUAD_STRIP per band of the tube's cross-section, each running the whole spiral.
// The coarse level keeps the shape but draws 250 times fewer vertices.
void drawTubeSpiral(bool coarse) {
  const int strips = coarse ? 2 : 50;
  const int steps = coarse ? 60 : 600;
  const float tubeRadius = 0.2f;

  for (float s = 0.0f; s < strips; ++s) {
    glBegin(GL_QUAD_STRIP);
    for (float t = 0.0f; t < steps; ++t) {
      const double along = double(t) / steps;
      const float ratio = float(along);
      const float angle = float(21.0 * along);
      const double cosAngle = std::cos(double(angle));
      const double sinAngle = std::sin(double(angle));
      const float radius = float(1.0 - 0.5 * ratio);
      const Vec centre(float(radius * cosAngle), float(ratio - 0.5), float(radius * sinAngle));

      // The two edges of this band: arc angles 3 s / S and 3 (s + 1) / S.
      for (std::uint16_t k = 0; k < 2; ++k) {
        const float arc = float(3.0 * (s + k) / double(strips));
        const double cosArc = std::cos(double(arc));
        const Vec normal(float(cosArc * cosAngle), float(std::sin(double(arc))), float(cosArc * sinAngle));
        glColor3f(float(1.0 - ratio), (s + k) / strips, ratio);
        glNormal3fv(normal);
        glVertex3fv(centre + tubeRadius * normal);
      }
    }
    glEnd();
  }
}

}  // namespace

void Viewer::init() {
  // Set once here; drawTubeSpiral never touches the material.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
  const GLfloat specular[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);

  restoreStateFromFile();
  help();
}

void Viewer::draw() { drawTubeSpiral(false); }

void Viewer::quickSketch() { drawTubeSpiral(true); }

QString Viewer::helpString() const {
  QString text("<h2>Q u i c k S k e t c h</h2>");
  text += "The <code>quickSketch()</code> function is called instead of <code>draw()</code> when the camera ";
  text += "is manipulated. Providing such a simplified version of <code>draw()</code> allows for interactive ";
  text += "frame rates when the camera is moved, even for very complex scenes.";
  return text;
}
