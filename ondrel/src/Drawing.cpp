/*
 * Draws with fixed-function OpenGL and GLU quadrics in the caller's current modelview frame: an
 * arrow along +z, three coloured axis arrows built from that arrow, and a square line grid in the
 * z = 0 plane.
 */
#include "ondrel/Drawing.h"

#include <GL/glu.h>

#include <algorithm>

#include "SavedGLState.h"

namespace ondrel {

void drawArrow(float length, float radius, int nbSubdivisions) {
  // Created once on the first call and kept for every later one, so a GL context must be current
  // at that first call.
  static GLUquadric* quadric = gluNewQuadric();
  if (radius < 0.0f) radius = 0.05f * length;
  nbSubdivisions = std::max(nbSubdivisions, 3);
  // Head length is the larger of 4 radii and 15% of the length, never over half of it: length 1
  // with a negative radius gives radius 0.05, head 0.2, cone radius 0.125.
  const float head = std::min(std::max(4.0f * radius, 0.15f * length), 0.5f * length);
  const float coneRadius = 2.5f * radius;
  glPushMatrix();
  gluQuadricNormals(quadric, GLU_SMOOTH);
  gluQuadricOrientation(quadric, GLU_OUTSIDE);
  // Shaft, with a disk closing its base.
  gluCylinder(quadric, radius, radius, length - head, nbSubdivisions, 1);
  // Inside orientation turns the disk's normals toward -z, so the shaft's base is lit from behind.
  gluQuadricOrientation(quadric, GLU_INSIDE);
  gluDisk(quadric, 0.0, radius, nbSubdivisions, 1);
  gluQuadricOrientation(quadric, GLU_OUTSIDE);
  // Head: a cone on a disk.
  glTranslatef(0.0f, 0.0f, length - head);
  gluCylinder(quadric, coneRadius, 0.0, head, nbSubdivisions, 1);
  gluQuadricOrientation(quadric, GLU_INSIDE);
  gluDisk(quadric, 0.0, coneRadius, nbSubdivisions, 1);
  gluQuadricOrientation(quadric, GLU_OUTSIDE);
  glPopMatrix();
}

namespace {
// The arrows are lit in their colour through the material, not the current colour.
void setMaterial(float r, float g, float b) {
  const GLfloat colour[4] = {r, g, b, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
}
}  // namespace

void drawAxis(float length) {
  const SavedGLState saved(GL_TRANSFORM_BIT);
  glEnable(GL_LIGHTING);
  const float radius = 0.01f * length;
  glPushMatrix();
  setMaterial(0.2f, 0.2f, 0.9f);
  drawArrow(length, radius);  // z
  // A quarter turn about y carries the arrow's +z onto +x.
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  setMaterial(0.9f, 0.2f, 0.2f);
  drawArrow(length, radius);  // x
  glPopMatrix();
  glPushMatrix();
  // A quarter turn back about x carries +z onto +y.
  glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
  setMaterial(0.2f, 0.9f, 0.2f);
  drawArrow(length, radius);  // y
  glPopMatrix();
}

void drawGrid(float size, int nbSubdivisions) {
  nbSubdivisions = std::max(nbSubdivisions, 1);
  const SavedGLState saved(GL_LINE_BIT);
  // Lighting is off so that the glColor3f grey is what shows.
  glDisable(GL_LIGHTING);
  glColor3f(0.6f, 0.6f, 0.6f);
  glBegin(GL_LINES);
  for (int i = 0; i <= nbSubdivisions; ++i) {
    // Spreads nbSubdivisions + 1 lines each way from -size to size: size 1 with 2 subdivisions
    // gives lines at -1, 0 and 1.
    const float p = size * (2.0f * float(i) / float(nbSubdivisions) - 1.0f);
    glVertex3f(p, -size, 0.0f);
    glVertex3f(p, size, 0.0f);
    glVertex3f(-size, p, 0.0f);
    glVertex3f(size, p, 0.0f);
  }
  glEnd();
}

}  // namespace ondrel
