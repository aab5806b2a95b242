// What the viewer draws itself: text, screen-space drawing, arrows, axis, grid and the
// frame rate, each leaving the OpenGL state as it found it; and picking.
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "ondrel/Ondrel.h"

void Ondrel::drawText(int x, int y, const QString& text, const QFont& font) {
  // renderText draws through a QPainter and takes the current OpenGL colour.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  renderText(x, y, text, font);
  glPopAttrib();
}

void Ondrel::startScreenCoordinatesSystem(bool upward) const {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  if (upward)
    glOrtho(0, width(), 0, height(), 0.0, -1.0);
  else
    glOrtho(0, width(), height(), 0, 0.0, -1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void Ondrel::stopScreenCoordinatesSystem() const {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void Ondrel::drawArrow(float length, float radius, int nbSubdivisions) {
  static GLUquadric* quadric = gluNewQuadric();
  if (radius < 0.0f) radius = 0.05f * length;
  nbSubdivisions = std::max(nbSubdivisions, 3);
  const float head = std::min(std::max(4.0f * radius, 0.15f * length), 0.5f * length);
  const float coneRadius = 2.5f * radius;
  glPushMatrix();
  gluQuadricNormals(quadric, GLU_SMOOTH);
  gluQuadricOrientation(quadric, GLU_OUTSIDE);
  // Shaft, with a disk closing its base.
  gluCylinder(quadric, radius, radius, length - head, nbSubdivisions, 1);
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

void Ondrel::drawAxis(float length) {
  glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  const float radius = 0.01f * length;
  glPushMatrix();
  glColor3f(0.2f, 0.2f, 0.9f);
  drawArrow(length, radius);  // z
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  glColor3f(0.9f, 0.2f, 0.2f);
  drawArrow(length, radius);  // x
  glPopMatrix();
  glPushMatrix();
  glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
  glColor3f(0.2f, 0.9f, 0.2f);
  drawArrow(length, radius);  // y
  glPopMatrix();
  glPopAttrib();
}

void Ondrel::drawGrid(float size, int nbSubdivisions) {
  nbSubdivisions = std::max(nbSubdivisions, 1);
  glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glColor3f(0.6f, 0.6f, 0.6f);
  glBegin(GL_LINES);
  for (int i = 0; i <= nbSubdivisions; ++i) {
    const float p = size * (2.0f * float(i) / float(nbSubdivisions) - 1.0f);
    glVertex3f(p, -size, 0.0f);
    glVertex3f(p, size, 0.0f);
    glVertex3f(-size, p, 0.0f);
    glVertex3f(size, p, 0.0f);
  }
  glEnd();
  glPopAttrib();
}

void Ondrel::drawOverlays() {
  if (!_axisIsDrawn && !_gridIsDrawn && !_fpsIsDisplayed) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (_axisIsDrawn) drawAxis(sceneRadius());
  if (_gridIsDrawn) drawGrid(sceneRadius());
  glPopMatrix();
  if (_fpsIsDisplayed) displayFPS();
  glPopAttrib();
}

void Ondrel::displayFPS() {
  glDisable(GL_LIGHTING);
  qglColor(foregroundColor());
  drawText(10, 20, tr("%1 Hz").arg(double(_fps), 0, 'f', 1));
}

void Ondrel::select(const QPoint& point) {
  makeCurrent();
  beginSelection(point);
  drawWithNames();
  endSelection(point);
  postSelection(point);
}

void Ondrel::beginSelection(const QPoint& point) {
  glSelectBuffer(GLsizei(std::size(_selectBuffer)), _selectBuffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const qreal ratio = devicePixelRatioF();
  double projection[16];
  camera()->getProjectionMatrix(projection);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPickMatrix(point.x() * ratio, viewport[3] - point.y() * ratio, 3.0 * ratio, 3.0 * ratio, viewport);
  glMultMatrixd(projection);
  camera()->loadModelViewMatrix();
}

void Ondrel::endSelection(const QPoint& point) {
  (void)point;
  glFlush();
  const GLint hits = glRenderMode(GL_RENDER);
  _selectedName = -1;
  GLuint nearest = ~0u;
  // Each hit record: name count, min depth, max depth, then the names.
  const GLuint* record = _selectBuffer;
  for (GLint i = 0; i < hits; ++i) {
    const GLuint names = record[0];
    if (names > 0 && record[1] <= nearest) {
      nearest = record[1];
      _selectedName = int(record[3 + names - 1]);
    }
    record += 3 + names;
  }
}
