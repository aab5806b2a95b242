/*
 * Sends the ribbon as one quad strip: 200 steps with t = i/200 running from 0 to 0.995, each
 * adding an outer and then an inner vertex at angle 21t, so consecutive pairs of vertices span the
 * quads.
 */
#include "HelixRibbon.h"

#include <GL/gl.h>

#include <cmath>

void drawHelixRibbon(Precision slope, Precision rise) {
  const float nbSteps = 200.0f;
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i < 200; ++i) {
    const float t = float(i) / nbSteps;
    const float angle = 21.0 * t;
    const float c = std::cos(double(angle));
    const float s = std::sin(double(angle));
    // Double evaluates the expression in double and rounds once to float; Single rounds after each
    // float operation.
    const float outerRadius = slope == Precision::Double ? 1.0f - 0.8 * t : 1.0f - 0.8f * t;
    const float innerRadius = slope == Precision::Double ? 0.8 - 0.8 * t : 0.8f - 0.8f * t;
    const float height = t - 0.5f;
    const float innerHeight = rise == Precision::Double ? height + 0.05 : height + 0.05f;

    glColor3f(1.0f - t, 0.2f, t);
    glNormal3f(0.5f * c, 0.8660254f, 0.5f * s);
    glVertex3f(outerRadius * c, height, outerRadius * s);
    glVertex3f(innerRadius * c, innerHeight, innerRadius * s);
  }
  glEnd();
}
