// What the viewer draws itself: text, screen-space drawing and its overlays (axis, grid, frame
// rate), each leaving the OpenGL state as it found it; and picking.
#include <QFontMetrics>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "OverlayText.h"
#include "ondrel/Drawing.h"
#include "ondrel/Ondrel.h"

void Ondrel::drawText(int x, int y, const QString& text, const QFont& font) {
  ondrel::drawOverlayText(text, font, QPoint(x, y), deviceSize(), devicePixelRatioF());
}

void Ondrel::qglColor(const QColor& color) const { glColor4f(color.redF(), color.greenF(), color.blueF(), color.alphaF()); }

QImage Ondrel::convertToGLFormat(const QImage& image) {
  // RGBA8888 holds its bytes in R, G, B, A order on every machine; OpenGL's rows go up.
  return image.convertToFormat(QImage::Format_RGBA8888).mirrored();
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
  // Two widget pixels wide, as thick on a dense screen as on any other.
  glLineWidth(2.0f * float(devicePixelRatioF()));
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
  // The whole framebuffer, in device pixels, whatever viewport the last frame ended with; the
  // picking region is three widget pixels wide around the point.
  const QSize device = deviceSize();
  GLint viewport[4] = {0, 0, device.width(), device.height()};
  glViewport(0, 0, device.width(), device.height());
  const qreal ratio = devicePixelRatioF();
  double projection[16];
  camera()->getProjectionMatrix(projection);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPickMatrix((point.x() + 0.5) * ratio, device.height() - (point.y() + 0.5) * ratio, 3.0 * ratio, 3.0 * ratio,
                viewport);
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
