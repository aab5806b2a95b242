// What the viewer draws itself: text, screen-space drawing and its overlays (axis, grid, frame
// rate), each leaving the OpenGL state as it found it; and picking.
#include <QFontMetrics>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "ondrel/Drawing.h"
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

void Ondrel::drawOverlays() {
  const bool pivotShown = _pivotMarkerShown;
  if (!_axisIsDrawn && !_gridIsDrawn && !_fpsIsDisplayed && !pivotShown) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (_axisIsDrawn) ondrel::drawAxis(sceneRadius());
  if (_gridIsDrawn) ondrel::drawGrid(sceneRadius());
  glPopMatrix();
  if (_fpsIsDisplayed) displayFPS();
  if (pivotShown) drawPivotMarker();
  glPopAttrib();
}

void Ondrel::displayFPS() {
  glDisable(GL_LIGHTING);
  qglColor(foregroundColor());
  // What the last frames cost, which a viewer that draws on demand can still tell; at the
  // top right, where the demos write nothing of their own.
  const QString text = tr("%1 ms a frame (%2 fps)")
                           .arg(frameMilliseconds(), 0, 'f', 1)
                           .arg(double(currentFPS()), 0, 'f', 0);
  const QFont font;
  drawText(width() - QFontMetrics(font).horizontalAdvance(text) - 10, 20, text, font);
}

void Ondrel::drawPivotMarker() {
  // A small cross in the foreground colour where the pivot is, drawn over the scene.
  const ondrel::Vec at = _camera->projectedCoordinatesOf(_camera->pivotPoint());
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  qglColor(foregroundColor());
  glLineWidth(2.0f);
  startScreenCoordinatesSystem();
  glBegin(GL_LINES);
  glVertex2f(at.x - 8.0f, at.y);
  glVertex2f(at.x + 8.0f, at.y);
  glVertex2f(at.x, at.y - 8.0f);
  glVertex2f(at.x, at.y + 8.0f);
  glEnd();
  stopScreenCoordinatesSystem();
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
